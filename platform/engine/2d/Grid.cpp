/*
 * Builds the vertex grids that effects distort and turns them into textured triangles. Creation
 * and every change of size or rectangle end in setGridRect, which works out the cell step and has
 * the subclass lay out its vertices afresh, discarding any moves. Each subclass keeps a moved and
 * an original set under the same index: setters change the first, while texture coordinates come
 * from the second, so the picture follows the moved vertices. Grid3D shares corners between cells;
 * TiledGrid3D gives each tile its own four.
 */
#include "2d/Grid.h"

#include "2d/Director.h"
#include "renderer/Texture2D.h"

namespace cc {

namespace {

// Shared by the create functions. Initialisation runs after the constructor, so the virtual
// calculateVertexPoints reaches T's own version. A refused size gives null; otherwise the grid is
// autoreleased and a caller that keeps it must retain it.
template <class T, class... Args>
T* made(Args&&... args)
{
    auto* grid = new T();
    if (!grid->initWithSize(std::forward<Args>(args)...)) {
        delete grid;
        return nullptr;
    }
    grid->autorelease();
    return grid;
}

// The whole window from its origin, used when no rectangle is given.
Rect windowRect()
{
    const Size size = Director::getInstance()->getWinSize();
    return Rect(0, 0, size.width, size.height);
}

// Whole cell indices of a grid position; false outside the grid of the size.
bool cellOf(const Size& size, const Vec2& pos, int extra, int* x, int* y)
{
    // Compared before the conversion: a NaN or a huge position is outside.
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < size.width + static_cast<float>(extra) &&
          pos.y < size.height + static_cast<float>(extra))) {
        *x = *y = 0;
        return false;
    }
    *x = static_cast<int>(pos.x);
    *y = static_cast<int>(pos.y);
    return true;
}

} // namespace

// The sides are checked first, in a form that NaN fails, so the conversions below stay in range.
// Fractions are cut before multiplying, just as the stored size is: 4096 x 256 is exactly the
// limit and passes, 4096 x 257 does not.
bool isGridSizeAllowed(const Size& gridSize)
{
    if (!(gridSize.width >= 1 && gridSize.height >= 1 && gridSize.width <= kMaxGridSide &&
          gridSize.height <= kMaxGridSide))
        return false;
    const long long cells = static_cast<long long>(gridSize.width) * static_cast<long long>(gridSize.height);
    return cells <= kMaxGridCells;
}

GridBase* GridBase::create(const Size& gridSize) { return made<GridBase>(gridSize); }

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return made<GridBase>(gridSize, texture, flipped);
}

// The shorter forms fill in no texture, no flip or the window rectangle, and all end in the
// four-argument one.
bool GridBase::initWithSize(const Size& gridSize) { return initWithSize(gridSize, nullptr, false, windowRect()); }

bool GridBase::initWithSize(const Size& gridSize, const Rect& rect) { return initWithSize(gridSize, nullptr, false, rect); }

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return initWithSize(gridSize, texture, flipped, windowRect());
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    // Checked before any field changes, so a refused grid keeps its former state.
    if (!isGridSizeAllowed(gridSize))
        return false;
    // Whole cells only: 3.7 is stored as 3, so the step and the vertex counts agree.
    _gridSize = Size(static_cast<float>(static_cast<int>(gridSize.width)), static_cast<float>(static_cast<int>(gridSize.height)));
    _texture = texture;
    _isTextureFlipped = flipped;
    _active = false;
    _reuseGrid = 0;
    // Must follow the grid size, which the step is divided by.
    setGridRect(rect);
    return true;
}

void GridBase::setGridSize(const Size& gridSize)
{
    if (!isGridSizeAllowed(gridSize))
        return;
    _gridSize = Size(static_cast<float>(static_cast<int>(gridSize.width)), static_cast<float>(static_cast<int>(gridSize.height)));
    // Setting the same rectangle again renews the step and the vertices for the new cell count;
    // moved vertices are lost.
    setGridRect(_gridRect);
}

void GridBase::setGridRect(const Rect& rect)
{
    _gridRect = rect;
    // A 480 x 320 rectangle over 4 x 2 cells gives a step of (120, 160). This also replaces any
    // value given to setStep.
    _step = Vec2(rect.size.width / _gridSize.width, rect.size.height / _gridSize.height);
    calculateVertexPoints();
}

// Defines the four create functions for one grid type, so that each returns its own type and not
// GridBase.
#define DORVANE_GRID_CREATE(T)                                                                                  \
    T* T::create(const Size& gridSize) { return made<T>(gridSize); }                                           \
    T* T::create(const Size& gridSize, const Rect& rect) { return made<T>(gridSize, rect); }                   \
    T* T::create(const Size& gridSize, Texture2D* texture, bool flipped)                                       \
    {                                                                                                          \
        return made<T>(gridSize, texture, flipped);                                                            \
    }                                                                                                          \
    T* T::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)                     \
    {                                                                                                          \
        return made<T>(gridSize, texture, flipped, rect);                                                      \
    }

DORVANE_GRID_CREATE(Grid3D)
DORVANE_GRID_CREATE(TiledGrid3D)

#undef DORVANE_GRID_CREATE

void Grid3D::calculateVertexPoints()
{
    const int w = static_cast<int>(_gridSize.width), h = static_cast<int>(_gridSize.height);
    // Vertices are stored column by column. A 4 x 2 grid has 5 x 3 = 15 of them, and corner (1, 2)
    // sits at 1 * 3 + 2 = 5; indexOf and appendTriangles rely on this same order.
    _vertices.assign(static_cast<size_t>((w + 1) * (h + 1)), Vec3());
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            _vertices[static_cast<size_t>(x * (h + 1) + y)] =
                Vec3(_gridRect.origin.x + x * _step.x, _gridRect.origin.y + y * _step.y, 0.0f);
    // Copied once the layout is complete; reuse restores from this copy.
    _originalVertices = _vertices;
}

namespace {

// A corner of a drawn cell: where it is now, showing the texture where it was.
V3F_C4B_T2F gridCorner(const Vec3& at, const Vec3& original, const Size& textureSize)
{
    V3F_C4B_T2F corner;
    corner.vertices = at;
    corner.colors = Color4B(255, 255, 255, 255);
    // Scaled to the texture's size: an original corner at (120, 160) on a 480 x 320 texture gives
    // (0.25, 0.5), wherever the vertex has moved.
    corner.texCoords = Tex2F(original.x / textureSize.width, original.y / textureSize.height);
    return corner;
}

} // namespace

void Grid3D::appendTriangles(std::vector<V3F_C4B_T2F>* out, const Size& textureSize) const
{
    const int w = static_cast<int>(_gridSize.width), h = static_cast<int>(_gridSize.height);
    // Without a positive texture size the coordinates would divide by zero, so nothing is
    // appended.
    if (w < 1 || h < 1 || textureSize.width <= 0 || textureSize.height <= 0 || _vertices.empty())
        return;
    // Neighbouring cells read the same stored vertex, so moving one corner bends all the cells
    // around it and the sheet stays joined.
    auto corner = [&](int x, int y) {
        const size_t i = static_cast<size_t>(x * (h + 1) + y);
        return gridCorner(_vertices[i], _originalVertices[i], textureSize);
    };
    // Two triangles a cell, split along the diagonal from bottom right to top left: 4 x 2 cells
    // append 48 vertices after whatever the list already holds.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            out->insert(out->end(), {corner(x, y), corner(x + 1, y), corner(x, y + 1), corner(x, y + 1),
                                     corner(x + 1, y), corner(x + 1, y + 1)});
}

int Grid3D::indexOf(const Vec2& pos) const
{
    int x, y;
    // The extra one admits the far edge: 4 cells across have corners 0 to 4. Fractions are cut, so
    // x = 2.9 means corner 2.
    if (!cellOf(_gridSize, pos, 1, &x, &y))
        return -1;
    return x * (static_cast<int>(_gridSize.height) + 1) + y;
}

Vec3 Grid3D::getVertex(const Vec2& pos) const
{
    const int i = indexOf(pos);
    return i < 0 ? Vec3() : _vertices[static_cast<size_t>(i)];
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const
{
    const int i = indexOf(pos);
    return i < 0 ? Vec3() : _originalVertices[static_cast<size_t>(i)];
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex)
{
    const int i = indexOf(pos);
    if (i >= 0)
        _vertices[static_cast<size_t>(i)] = vertex;
}

void TiledGrid3D::calculateVertexPoints()
{
    const int w = static_cast<int>(_gridSize.width), h = static_cast<int>(_gridSize.height);
    // One quad a tile, column by column: in a 4 x 2 grid tile (3, 1) is at 3 * 2 + 1 = 7.
    _tiles.assign(static_cast<size_t>(w * h), Quad3());
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const float x1 = _gridRect.origin.x + x * _step.x, y1 = _gridRect.origin.y + y * _step.y;
            const float x2 = x1 + _step.x, y2 = y1 + _step.y;
            // Adjoining tiles each get their own copy of a common corner, which lets one move
            // without pulling the other.
            _tiles[static_cast<size_t>(x * h + y)] = {Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x1, y2, 0), Vec3(x2, y2, 0)};
        }
    _originalTiles = _tiles;
}

void TiledGrid3D::appendTriangles(std::vector<V3F_C4B_T2F>* out, const Size& textureSize) const
{
    if (textureSize.width <= 0 || textureSize.height <= 0)
        return;
    // Both lists have the same length and order, so one index pairs a moved tile with its
    // original; a grid with no tiles appends nothing.
    for (size_t i = 0; i < _tiles.size(); ++i) {
        const Quad3& tile = _tiles[i];
        const Quad3& original = _originalTiles[i];
        const V3F_C4B_T2F bl = gridCorner(tile.bl, original.bl, textureSize);
        const V3F_C4B_T2F br = gridCorner(tile.br, original.br, textureSize);
        const V3F_C4B_T2F tl = gridCorner(tile.tl, original.tl, textureSize);
        const V3F_C4B_T2F tr = gridCorner(tile.tr, original.tr, textureSize);
        out->insert(out->end(), {bl, br, tl, tl, br, tr});
    }
}

int TiledGrid3D::indexOf(const Vec2& pos) const
{
    int x, y;
    // No extra here: x = 4 is outside a grid 4 tiles wide, though Grid3D accepts it as a corner.
    if (!cellOf(_gridSize, pos, 0, &x, &y))
        return -1;
    return x * static_cast<int>(_gridSize.height) + y;
}

Quad3 TiledGrid3D::getTile(const Vec2& pos) const
{
    const int i = indexOf(pos);
    return i < 0 ? Quad3() : _tiles[static_cast<size_t>(i)];
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const
{
    const int i = indexOf(pos);
    return i < 0 ? Quad3() : _originalTiles[static_cast<size_t>(i)];
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords)
{
    const int i = indexOf(pos);
    // Only the moved set is written; the original stays for texture coordinates and for reuse.
    if (i >= 0)
        _tiles[static_cast<size_t>(i)] = coords;
}

} // namespace cc
