// The frames of the grid effects on 3D and tiled grids.
#include <cmath>
#include <random>
#include <vector>

#include "2d/NodeGrid.h"

#include "actions/ActionGrid3D.h"
#include "actions/ActionTiledGrid.h"
#include "math/CheckedNumbers.h"

namespace cc {

namespace {

// Computes each frame of the grid effects. A create function builds and initialises its action,
// and update(time) then derives the frame from the fraction of the duration that has passed. The
// grid loops start from the original vertices or tiles and write the moved ones back, so offsets
// do not pile up from frame to frame. Vertex loops run to the grid size inclusive because a grid
// has one more vertex than cells on each axis, while tile loops stop one short. Without a target
// grid the loops leave early. The actions that stop or reuse a grid do their work when they start
// instead.
constexpr float kPi = 3.14159265358979f;

// Catches NaN as well as infinity. A non-finite amplitude or radius would otherwise spread through
// the sine and distance sums into the coordinates.
float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Shared body of the create functions. T needs an initWithDuration that accepts these arguments,
// and a failed one gives nullptr with the object already deleted. The action returned is
// autoreleased, so a caller that wants to keep it must retain it.
template <class T, class... Args>
T* made(Args... args)
{
    auto* action = new T();
    if (!action->initWithDuration(args...)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

} // namespace

// Tile fades.

float FadeOutTRTiles::testFunc(const Size& pos, float time)
{
    // The fade front moves with the sum of the tile's coordinates. On a 10 x 10 grid at time 0.5,
    // nx + ny is 10, so tile (2, 3) gives (5 / 10)^6, about 0.016, and is almost gone, while tile
    // (5, 5) gives 1 and is still whole.
    const float nx = _gridSize.width * time, ny = _gridSize.height * time;
    // At time 0 the divisor is zero. Returning 1 keeps the tile whole instead of dividing.
    if (nx + ny == 0.0f)
        return 1.0f;
    return std::pow((pos.width + pos.height) / (nx + ny), 6.0f);
}

// The ratio is the other way up from the top-right fade, and the front shrinks as time grows. On a
// 10 x 10 grid at time 0.5, tile (9, 9) gives (10 / 18)^6, about 0.03, while tile (2, 3) gives (10
// / 5)^6 = 64. The tile at (0, 0) would divide by zero and gets 1 instead.
float FadeOutBLTiles::testFunc(const Size& pos, float time)
{
    const float nx = _gridSize.width * (1.0f - time), ny = _gridSize.height * (1.0f - time);
    if (pos.width + pos.height == 0.0f)
        return 1.0f;
    return std::pow((nx + ny) / (pos.width + pos.height), 6.0f);
}

// Only the row counts, so a whole row shares one value. With 10 rows at time 0.5, row 4 gives (4 /
// 5)^6, about 0.26, and row 5 gives 1. The zero divisor at time 0 is answered with 1.
float FadeOutUpTiles::testFunc(const Size& pos, float time)
{
    const float ny = _gridSize.height * time;
    if (ny == 0.0f)
        return 1.0f;
    return std::pow(pos.height / ny, 6.0f);
}

// Row form of the shrinking front. With 10 rows at time 0.5, row 8 gives (5 / 8)^6, about 0.06,
// and row 4 gives more than 1. Row 0 would be the divisor zero and gets 1.
float FadeOutDownTiles::testFunc(const Size& pos, float time)
{
    const float ny = _gridSize.height * (1.0f - time);
    if (pos.height == 0.0f)
        return 1.0f;
    return std::pow(ny / pos.height, 6.0f);
}

// Shrinks the tile about its own centre, with distance as the fraction of its size that is left.
// With a step of 32 and a distance of 0.25, each side moves in by 16 x 0.75 = 12, which leaves a
// tile 8 wide.
void FadeOutTRTiles::transformTile(const Vec2& pos, float distance)
{
    Quad3 coords = getOriginalTile(pos);
    GridBase* grid = targetGrid();
    if (!grid)
        return;
    const Vec2 step = grid->getStep();
    const float dx = step.x / 2.0f * (1.0f - distance), dy = step.y / 2.0f * (1.0f - distance);
    coords.bl.x += dx; coords.bl.y += dy;
    coords.br.x -= dx; coords.br.y += dy;
    coords.tl.x += dx; coords.tl.y -= dy;
    coords.tr.x -= dx; coords.tr.y -= dy;
    setTile(pos, coords);
}

// Closes the tile like a blind: bottom and top edges meet halfway up while the width stays as it
// was.
void FadeOutUpTiles::transformTile(const Vec2& pos, float distance)
{
    Quad3 coords = getOriginalTile(pos);
    GridBase* grid = targetGrid();
    if (!grid)
        return;
    const float dy = grid->getStep().y / 2.0f * (1.0f - distance);
    coords.bl.y += dy;
    coords.br.y += dy;
    coords.tl.y -= dy;
    coords.tr.y -= dy;
    setTile(pos, coords);
}

// Sorts each tile by its testFunc value: exactly 0 is switched off, a value below 1 is drawn
// shrunk, and 1 or more is shown whole. The last case also brings a tile back when time moves
// backwards.
void FadeOutTRTiles::update(float time)
{
    if (!targetGrid())
        return;
    for (int x = 0; x < static_cast<int>(_gridSize.width); ++x)
        for (int y = 0; y < static_cast<int>(_gridSize.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            const float distance = testFunc(Size(pos.x, pos.y), time);
            if (distance == 0.0f)
                turnOffTile(pos);
            else if (distance < 1.0f)
                transformTile(pos, distance);
            else
                turnOnTile(pos);
        }
}

// Jumping tiles.

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    return made<JumpTiles3D>(duration, gridSize, numberOfJumps, amplitude);
}

// The base is initialised first, so a refused duration or grid size returns before the jump
// settings are touched.
bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    _jumps = numberOfJumps;
    _amplitude = finiteOr(amplitude, 0.0f);
    _amplitudeRate = 1.0f;
    return true;
}

// Goes through create, so the copy starts with an amplitude rate of 1 whatever rate this action
// has now.
JumpTiles3D* JumpTiles3D::clone() const { return create(_duration, _gridSize, _jumps, _amplitude); }

void JumpTiles3D::update(float time)
{
    if (!targetGrid())
        return;
    const float sinz = std::sin(kPi * time * _jumps * 2) * _amplitude * _amplitudeRate;
    // The added 1 inside the brackets shifts the phase by pi, which makes sinz2 the negative of
    // sinz. With one jump at time 0.25, sinz is the full amplitude and sinz2 is minus that.
    const float sinz2 = std::sin(kPi * (time * _jumps * 2 + 1)) * _amplitude * _amplitudeRate;
    for (int x = 0; x < static_cast<int>(_gridSize.width); ++x)
        for (int y = 0; y < static_cast<int>(_gridSize.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            Quad3 coords = getOriginalTile(pos);
            // Checkerboard choice: tiles sharing an edge differ by one in x + y, so one rises
            // while the other sinks. All four corners get the same z, which keeps the tile flat.
            const float z = ((x + y) % 2 == 0) ? sinz : sinz2;
            coords.bl.z += z;
            coords.br.z += z;
            coords.tl.z += z;
            coords.tr.z += z;
            setTile(pos, coords);
        }
}

// Flips.

FlipX3D* FlipX3D::create(float duration) { return made<FlipX3D>(duration); }

// The size is fixed here because flip reads and writes only the four corners of a single cell.
bool FlipX3D::initWithDuration(float duration) { return Grid3DAction::initWithDuration(duration, Size(1, 1)); }

bool FlipX3D::initWithSize(const Size& gridSize, float duration)
{
    // Refused before the base is initialised, so a wrong size leaves the action as it was.
    if (gridSize.width != 1 || gridSize.height != 1)
        return false;
    return Grid3DAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const { return create(_duration); }

namespace {

// Turns the one cell's corners by angle about the line through its centre
// along the other axis; acrossX turns the x coordinates.
void flip(Grid3DAction& action, float time, bool acrossX)
{
    const float angle = kPi * time;
    for (int x = 0; x <= 1; ++x)
        for (int y = 0; y <= 1; ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            const Vec3 original = action.getOriginalVertex(pos);
            // The corner at the other end of the turned axis. Averaging the two gives the centre
            // line without knowing the cell's size or where it lies.
            const Vec3 other = action.getOriginalVertex(Vec2(acrossX ? 1.0f - x : x, acrossX ? y : 1.0f - y));
            Vec3 v = original;
            if (acrossX) {
                // For a cell from x = 0 to x = 100, the corner at 0 has centre 50 and offset -50.
                // At time 0.5 it stands at x = 50 with z = -50, and at time 1 it reaches x = 100
                // with z back at 0, so the picture is mirrored.
                const float centre = (original.x + other.x) / 2, offset = original.x - centre;
                v.x = centre + offset * std::cos(angle);
                // The depth is assigned, not added, so any z the original vertex had is replaced.
                v.z = offset * std::sin(angle);
            } else {
                const float centre = (original.y + other.y) / 2, offset = original.y - centre;
                v.y = centre + offset * std::cos(angle);
                v.z = offset * std::sin(angle);
            }
            action.setVertex(pos, v);
        }
}

} // namespace

void FlipX3D::update(float time) { flip(*this, time, true); }

// The inherited initWithDuration sets the 1 x 1 grid for this class too; only the axis used in
// update differs.
FlipY3D* FlipY3D::create(float duration) { return made<FlipY3D>(duration); }

FlipY3D* FlipY3D::clone() const { return create(_duration); }

void FlipY3D::update(float time) { flip(*this, time, false); }

// Lens.

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    return made<Lens3D>(duration, gridSize, position, radius);
}

// Resets the lens effect and the concave flag to their defaults, so setLensEffect and setConcave
// must be called after it.
bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    _position = position;
    _radius = finiteOr(radius, 0.0f);
    _lensEffect = 0.7f;
    _concave = false;
    return true;
}

Lens3D* Lens3D::clone() const
{
    // create puts the defaults back, so the effect and the concave flag have to be copied
    // afterwards or the clone would show a plain lens.
    Lens3D* copy = create(_duration, _gridSize, _position, _radius);
    if (!copy)
        return nullptr;
    copy->_lensEffect = _lensEffect;
    copy->_concave = _concave;
    return copy;
}

// Time plays no part: the lens looks the same throughout unless its settings change. Position,
// effect and concave are read on each call, so a setter called in between moves or reshapes the
// lens at the next update.
void Lens3D::update(float)
{
    // A radius of zero or less covers no vertex and would also be the divisor further down.
    if (!targetGrid() || _radius <= 0.0f)
        return;
    for (int x = 0; x <= static_cast<int>(_gridSize.width); ++x)
        for (int y = 0; y <= static_cast<int>(_gridSize.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            Vec3 v = getOriginalVertex(pos);
            const float dx = _position.x - v.x, dy = _position.y - v.y;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Lifted by radius * effect * ((radius - r) / radius) ^ effect:
            // the whole lift at the middle, none at the rim.
            if (r < _radius) {
                float pre = (_radius - r) / _radius;
                if (pre == 0.0f)
                    pre = 0.001f;
                // The exp and log pair raises pre to the power of the effect. With radius 100 and
                // effect 0.7, a vertex 50 from the centre has pre = 0.5 and lifts by 0.5^0.7 x 70,
                // about 43, while one at the centre lifts by 70.
                const float lift = std::exp(std::log(pre) * _lensEffect) * _radius * _lensEffect;
                v.z += _concave ? -lift : lift;
            }
            // Vertices outside the lens are written as well, with their original place, so they
            // settle back after the lens has moved away from them.
            setVertex(pos, v);
        }
}

// Liquid.

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return made<Liquid>(duration, gridSize, waves, amplitude);
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!Grid3DAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = finiteOr(amplitude, 0.0f);
    _amplitudeRate = 1.0f;
    return true;
}

Liquid* Liquid::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

// Each coordinate sways by a sine whose phase comes from that same coordinate, so places 100 units
// apart are one radian out of step. A grid one cell wide or high has no inner vertices and does
// not move.
void Liquid::update(float time)
{
    if (!targetGrid())
        return;
    // Inner vertices only: the grid's edges stay put.
    for (int x = 1; x < static_cast<int>(_gridSize.width); ++x)
        for (int y = 1; y < static_cast<int>(_gridSize.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            Vec3 v = getOriginalVertex(pos);
            v.x += std::sin(time * kPi * _waves * 2 + v.x * 0.01f) * _amplitude * _amplitudeRate;
            v.y += std::sin(time * kPi * _waves * 2 + v.y * 0.01f) * _amplitude * _amplitudeRate;
            setVertex(pos, v);
        }
}

} // namespace cc

namespace cc {

namespace {

// 0 .. count-1 in an order drawn from the seed (Fisher-Yates on mt19937's
// own numbers, so the order is the same everywhere).
std::vector<int> permutation(int count, unsigned int seed)
{
    // A count of zero or less gives an empty order, and neither loop below runs.
    std::vector<int> order(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    std::mt19937 random(seed);
    // The remainder lies between 0 and i, so an entry may stay where it is. std::shuffle or a
    // standard distribution would not do here, as their results for a given seed may differ
    // between standard libraries. TurnOffTiles and ShuffleTiles both rely on each number appearing
    // exactly once.
    for (int i = count - 1; i > 0; --i)
        std::swap(order[static_cast<size_t>(i)], order[random() % static_cast<unsigned int>(i + 1)]);
    return order;
}

// Each side is cut to a whole number before multiplying, the same way the tile loops cut their
// bounds.
int tileCount(const Size& size) { return static_cast<int>(size.width) * static_cast<int>(size.height); }

} // namespace

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return made<ShuffleTiles>(duration, gridSize, seed);
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    // Built only after the base has accepted the size. It must hold one entry for each tile,
    // because getDelta indexes it by tile.
    _order = permutation(tileCount(gridSize), seed);
    return true;
}

// The distance, in cells, from a tile to the place it is shuffled to. Tiles are numbered column by
// column as x * h + y. With h = 4, tile (1, 2) is number 6; if its entry is 3, the target is
// column 0, row 3, and the delta is (-1, 1). A position off the grid gives a zero delta.
Size ShuffleTiles::getDelta(const Size& pos) const
{
    const int h = static_cast<int>(_gridSize.height);
    // Compared before the conversion: a NaN or a huge position is outside.
    if (!(pos.width >= 0 && pos.height >= 0 && pos.width < _gridSize.width && pos.height < _gridSize.height))
        return Size();
    const int x = static_cast<int>(pos.width), y = static_cast<int>(pos.height);
    const int to = _order[static_cast<size_t>(x * h + y)];
    return Size(static_cast<float>(to / h - x), static_cast<float>(to % h - y));
}

void ShuffleTiles::update(float time)
{
    GridBase* grid = targetGrid();
    if (!grid)
        return;
    const Vec2 step = grid->getStep();
    for (int x = 0; x < static_cast<int>(_gridSize.width); ++x)
        for (int y = 0; y < static_cast<int>(_gridSize.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            const Size delta = getDelta(Size(pos.x, pos.y));
            Quad3 coords = getOriginalTile(pos);
            // Tiles slide in a straight line, from their own cell at time 0 to the target cell at
            // time 1. With a step of 32 and a delta of -1 the shift at time 0.5 is -16. Since the
            // order is a permutation, no two tiles end in the same cell.
            const float dx = delta.width * step.x * time, dy = delta.height * step.y * time;
            for (Vec3* corner : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) {
                corner->x += dx;
                corner->y += dy;
            }
            setTile(pos, coords);
        }
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return made<TurnOffTiles>(duration, gridSize, seed);
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    _order = permutation(tileCount(gridSize), seed);
    return true;
}

// Time decides how many entries at the front of the shuffled order are off. With 20 tiles at time
// 0.25 these are the first 5. The rest are turned on in every call, so the frame depends on time
// alone and also comes out right when time runs backwards.
void TurnOffTiles::update(float time)
{
    if (!targetGrid())
        return;
    const int h = static_cast<int>(_gridSize.height);
    const int count = static_cast<int>(_order.size());
    const int off = clampedInt(time * count, 0, count);
    // The test of h keeps the division and remainder by h from running with zero.
    for (int i = 0; i < count && h > 0; ++i) {
        const int t = _order[static_cast<size_t>(i)];
        const Vec2 pos(static_cast<float>(t / h), static_cast<float>(t % h));
        if (i < off)
            turnOffTile(pos);
        else
            turnOnTile(pos);
    }
}

// No duration or size to check, so this cannot fail the way the effects' create functions can.
StopGrid* StopGrid::create()
{
    auto* action = new StopGrid();
    action->autorelease();
    return action;
}

// Switches the grid off as soon as the action starts. A target that is not a NodeGrid, or one
// without a grid, is left alone.
void StopGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    if (auto* node = dynamic_cast<NodeGrid*>(target))
        if (GridBase* grid = node->getGrid())
            grid->setActive(false);
}

ReuseGrid* ReuseGrid::create(int times)
{
    auto* action = new ReuseGrid();
    action->initWithTimes(times);
    action->autorelease();
    return action;
}

bool ReuseGrid::initWithTimes(int times)
{
    _times = times;
    return true;
}

// Adds to the grid's reuse count instead of replacing it, so two such actions of 1 and 2 raise it
// by 3. An inactive grid is left as it is.
void ReuseGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    if (auto* node = dynamic_cast<NodeGrid*>(target))
        if (GridBase* grid = node->getGrid(); grid && grid->isActive())
            grid->setReuseGrid(grid->getReuseGrid() + _times);
}

} // namespace cc

namespace cc {

// Both lists are passed in their own brackets, so their commas do not split the macro's arguments,
// and they are pasted as the parameter list of create and the call of made. The names in the
// second list must match those in the first.
#define DORVANE_MADE(T, PARAMS, ARGS)                                                                          \
    T* T::create PARAMS { return made<T> ARGS; }

DORVANE_MADE(Waves3D, (float d, const Size& g, unsigned int w, float a), (d, g, w, a))
DORVANE_MADE(WavesTiles3D, (float d, const Size& g, unsigned int w, float a), (d, g, w, a))
DORVANE_MADE(Ripple3D, (float d, const Size& g, const Vec2& p, float r, unsigned int w, float a), (d, g, p, r, w, a))
DORVANE_MADE(Shaky3D, (float d, const Size& g, int r, bool z), (d, g, r, z))
DORVANE_MADE(ShakyTiles3D, (float d, const Size& g, int r, bool z), (d, g, r, z))
DORVANE_MADE(ShatteredTiles3D, (float d, const Size& g, int r, bool z), (d, g, r, z))
DORVANE_MADE(Waves, (float d, const Size& g, unsigned int w, float a, bool h, bool v), (d, g, w, a, h, v))
DORVANE_MADE(Twirl, (float d, const Size& g, const Vec2& p, unsigned int t, float a), (d, g, p, t, a))
DORVANE_MADE(SplitRows, (float d, unsigned int rows), (d, rows))
DORVANE_MADE(SplitCols, (float d, unsigned int cols), (d, cols))

#undef DORVANE_MADE

bool Waves3D::initWithDuration(float d, const Size& g, unsigned int w, float a)
{
    _waves = w;
    _amplitude = finiteOr(a, 0.0f);
    return Grid3DAction::initWithDuration(d, g);
}

// The phase grows with x + y, so the crests run diagonally; one full wave spans about 628 units of
// x + y. Edge vertices move too, unlike in Liquid. Time 1 has the same phase as time 0, shifted by
// whole turns.
void Waves3D::update(float time)
{
    if (!targetGrid())
        return;
    for (int x = 0; x <= static_cast<int>(_gridSize.width); ++x)
        for (int y = 0; y <= static_cast<int>(_gridSize.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            Vec3 v = getOriginalVertex(pos);
            v.z += std::sin(kPi * time * _waves * 2 + (v.y + v.x) * 0.01f) * _amplitude * _amplitudeRate;
            setVertex(pos, v);
        }
}

bool WavesTiles3D::initWithDuration(float d, const Size& g, unsigned int w, float a)
{
    _waves = w;
    _amplitude = finiteOr(a, 0.0f);
    return TiledGrid3DAction::initWithDuration(d, g);
}

void WavesTiles3D::update(float time)
{
    if (!targetGrid())
        return;
    for (int x = 0; x < static_cast<int>(_gridSize.width); ++x)
        for (int y = 0; y < static_cast<int>(_gridSize.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            Quad3 coords = getOriginalTile(pos);
            // The phase is taken once, from the bottom-left corner, so the whole tile rises as a
            // flat piece.
            const float z = std::sin(kPi * time * _waves * 2 + (coords.bl.y + coords.bl.x) * 0.01f) * _amplitude *
                            _amplitudeRate;
            // Sets the height outright, unlike JumpTiles3D, which adds to the original z.
            coords.bl.z = coords.br.z = coords.tl.z = coords.tr.z = z;
            setTile(pos, coords);
        }
}

bool Ripple3D::initWithDuration(float d, const Size& g, const Vec2& p, float r, unsigned int w, float a)
{
    _position = p;
    _radius = finiteOr(r, 0.0f);
    _waves = w;
    _amplitude = finiteOr(a, 0.0f);
    return Grid3DAction::initWithDuration(d, g);
}

bool Shaky3D::initWithDuration(float d, const Size& g, int r, bool z)
{
    _range = r;
    _shakeZ = z;
    return Grid3DAction::initWithDuration(d, g);
}

bool ShakyTiles3D::initWithDuration(float d, const Size& g, int r, bool z)
{
    _range = r;
    _shakeZ = z;
    return TiledGrid3DAction::initWithDuration(d, g);
}

bool ShatteredTiles3D::initWithDuration(float d, const Size& g, int r, bool z)
{
    _range = r;
    _shatterZ = z;
    return TiledGrid3DAction::initWithDuration(d, g);
}

bool Waves::initWithDuration(float d, const Size& g, unsigned int w, float a, bool h, bool v)
{
    _waves = w;
    _amplitude = finiteOr(a, 0.0f);
    _horizontal = h;
    _vertical = v;
    return Grid3DAction::initWithDuration(d, g);
}

bool Twirl::initWithDuration(float d, const Size& g, const Vec2& p, unsigned int t, float a)
{
    _position = p;
    _twirls = t;
    _amplitude = finiteOr(a, 0.0f);
    return Grid3DAction::initWithDuration(d, g);
}

bool SplitRows::initWithDuration(float d, unsigned int rows)
{
    // Each row is a single tile as wide as the grid, which lets update move a row by moving one
    // tile.
    return TiledGrid3DAction::initWithDuration(d, Size(1, static_cast<float>(rows)));
}

bool SplitCols::initWithDuration(float d, unsigned int cols)
{
    // Each column is a single tile as high as the grid.
    return TiledGrid3DAction::initWithDuration(d, Size(static_cast<float>(cols), 1));
}

} // namespace cc

// The ripples, shakes, twirls, waves and splits.

namespace cc {

namespace {

constexpr float kTwoPi = 6.28318530717959f;

// The moved corners of a tile: each coordinate jittered within range, z only
// when withZ.
Quad3 jittered(Quad3 tile, Jitter& jitter, int range, bool withZ)
{
    // Each corner draws its own offsets, so a tile is bent as well as moved, and corners that met
    // in neighbouring tiles come apart.
    for (Vec3* corner : {&tile.bl, &tile.br, &tile.tl, &tile.tr}) {
        corner->x += jitter(range);
        corner->y += jitter(range);
        if (withZ)
            corner->z += jitter(range);
    }
    return tile;
}

// Moves all corners by the same amount, so the tile keeps its shape.
Quad3 shifted(Quad3 tile, float dx, float dy)
{
    for (Vec3* corner : {&tile.bl, &tile.br, &tile.tl, &tile.tr}) {
        corner->x += dx;
        corner->y += dy;
    }
    return tile;
}

} // namespace

void Ripple3D::update(float time)
{
    // Every vertex is handed back unchanged, which avoids dividing by the radius.
    if (_radius <= 0.0f) {
        moveVertices([](int, int, Vec3 v) { return v; });
        return;
    }
    const float phase = time * kTwoPi * static_cast<float>(_waves);
    const float height = _amplitude * _amplitudeRate;
    moveVertices([&](int, int, Vec3 v) {
        const float r = std::hypot(_position.x - v.x, _position.y - v.y);
        if (r < _radius) {
            const float inside = _radius - r;
            // With radius 100, a vertex 50 from the centre has weight 0.25, so an amplitude of 40
            // moves it by at most 10. The weight falls to zero at the rim, so there is no step
            // between moved and unmoved vertices.
            const float weight = (inside / _radius) * (inside / _radius);
            v.z += std::sin(phase + inside * 0.1f) * height * weight;
        }
        return v;
    });
}

// New offsets are drawn on each call and time is ignored, so the shaking is as strong at the end
// as at the start.
void Shaky3D::update(float)
{
    moveVertices([&](int, int, Vec3 v) {
        v.x += _jitter(_range);
        v.y += _jitter(_range);
        if (_shakeZ)
            v.z += _jitter(_range);
        return v;
    });
}

void ShakyTiles3D::update(float)
{
    moveTiles([&](int, int, Quad3 tile) { return jittered(tile, _jitter, _range, _shakeZ); });
}

void ShatteredTiles3D::startWithTarget(Node* target)
{
    // Cleared on each start, so an action that is run again shatters the tiles afresh.
    _shattered = false;
    TiledGrid3DAction::startWithTarget(target);
}

void ShatteredTiles3D::update(float)
{
    // The tiles are scattered once and then keep their places. The flag is set only after a grid
    // was found, so an update without one leaves the shattering to a later update.
    if (_shattered || !targetGrid())
        return;
    moveTiles([&](int, int, Quad3 tile) { return jittered(tile, _jitter, _range, _shatterZ); });
    _shattered = true;
}

void Twirl::update(float time)
{
    GridBase* grid = targetGrid();
    if (!grid)
        return;
    const Size& size = grid->getGridSize();
    // Starting at a quarter turn makes the swing zero at time 0, so the grid begins untwisted.
    // With one twirl, amplitude 5 and rate 1, time 0.25 gives cos(pi) x 0.1 x 5 = -0.5.
    const float swing = std::cos(kPi / 2 + time * kTwoPi * static_cast<float>(_twirls)) * 0.1f * _amplitude *
                        _amplitudeRate;
    moveVertices([&](int x, int y, Vec3 v) {
        // Measured in cells from the grid's middle, not from the position the vertices turn about.
        // With a swing of -0.5, a vertex 2 cells out turns by -1 radian.
        const float r = std::hypot(x - size.width / 2, y - size.height / 2);
        const float angle = r * swing;
        // Both offsets are taken before v changes, because the new y needs the old x.
        const float dx = v.x - _position.x, dy = v.y - _position.y;
        v.x = _position.x + std::cos(angle) * dx + std::sin(angle) * dy;
        v.y = _position.y + std::cos(angle) * dy - std::sin(angle) * dx;
        return v;
    });
}

void Waves::update(float time)
{
    const float phase = time * kTwoPi * static_cast<float>(_waves);
    const float height = _amplitude * _amplitudeRate;
    moveVertices([&](int, int, Vec3 v) {
        if (_vertical)
            v.x += std::sin(phase + v.y * 0.01f) * height;
        // Must follow the vertical sway, since it reads the x that step may have changed; swapping
        // the two gives another shape.
        if (_horizontal)
            v.y += std::sin(phase + v.x * 0.01f) * height;
        return v;
    });
}

void SplitRows::update(float time)
{
    GridBase* grid = targetGrid();
    if (!grid)
        return;
    const float width = grid->getGridRect().size.width;
    moveTiles([&](int, int y, Quad3 tile) {
        // Even rows go left and odd rows right, each by the grid's full width at time 1. With a
        // width of 480, time 0.25 puts row 0 at -120 and row 1 at +120.
        const float direction = y % 2 == 0 ? -1.0f : 1.0f;
        return shifted(tile, direction * width * time, 0.0f);
    });
}

void SplitCols::update(float time)
{
    GridBase* grid = targetGrid();
    if (!grid)
        return;
    // The travel is the full height, so at time 1 each column has moved by its own length: even
    // columns towards negative y, odd ones towards positive y.
    const float height = grid->getGridRect().size.height;
    moveTiles([&](int x, int, Quad3 tile) {
        const float direction = x % 2 == 0 ? -1.0f : 1.0f;
        return shifted(tile, 0.0f, direction * height * time);
    });
}

} // namespace cc
