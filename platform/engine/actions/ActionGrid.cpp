/*
 * Prepares a node's grid when an effect starts and gives effects access to it while they run.
 * GridAction checks the size, then on start either keeps the node's present grid or installs one
 * from the subclass's getGrid. From then on the helpers look the grid up through the target on
 * each call, so they follow a replaced grid. Vertex and tile access is skipped when the grid is
 * missing or of the other kind.
 */
#include "actions/ActionGrid.h"

#include <cmath>

#include "2d/NodeGrid.h"

namespace cc {

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    // Checked before anything is stored, so a refused size leaves the action as it was.
    if (!isGridSizeAllowed(gridSize)) {
        log("grid action: grid size %g x %g refused (1 to %d cells a side, %d in all)", gridSize.width,
            gridSize.height, kMaxGridSide, kMaxGridCells);
        return false;
    }
    // A negative, infinite or NaN duration becomes 0.
    _duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    // Drops fractions so that the size counts whole cells: 10.7 becomes 10.
    _gridSize = Size(static_cast<float>(static_cast<int>(gridSize.width)), static_cast<float>(static_cast<int>(gridSize.height)));
    return true;
}

void GridAction::startWithTarget(Node* target)
{
    // Runs first because getGrid below works from _target.
    ActionInterval::startWithTarget(target);
    auto* node = dynamic_cast<NodeGrid*>(target);
    if (!node)
        return;
    GridBase* grid = node->getGrid();
    if (grid && grid->getReuseGrid() > 0) {
        // A grid that is inactive or of another size is not reused, yet the start still uses up
        // one count and installs nothing.
        if (grid->isActive() && grid->getGridSize().equals(_gridSize))
            grid->reuse();
        grid->setReuseGrid(grid->getReuseGrid() - 1);
        return;
    }
    // The old grid is switched off while the node still has it, before the new one takes its
    // place.
    if (grid && grid->isActive())
        grid->setActive(false);
    GridBase* fresh = getGrid();
    if (!fresh)
        return;
    node->setGrid(fresh);
    fresh->setActive(true);
}

ActionInterval* GridAction::reverse() const
{
    ActionInterval* copy = clone();
    return copy ? ReverseTime::create(copy) : nullptr;
}

GridBase* GridAction::targetGrid() const
{
    auto* node = dynamic_cast<NodeGrid*>(_target);
    return node ? node->getGrid() : nullptr;
}

GridBase* Grid3DAction::getGrid()
{
    auto* node = dynamic_cast<NodeGrid*>(_target);
    // Only the width decides whether the node has its own grid rectangle; otherwise the grid is
    // created from the size alone.
    if (node && node->getGridRect().size.width > 0)
        return Grid3D::create(_gridSize, node->getGridRect());
    return Grid3D::create(_gridSize);
}

// Null also when the node holds a tiled grid.
Grid3D* Grid3DAction::grid3D() const { return dynamic_cast<Grid3D*>(targetGrid()); }

Rect Grid3DAction::getGridRect() const
{
    GridBase* grid = targetGrid();
    return grid ? grid->getGridRect() : Rect();
}

Vec3 Grid3DAction::getVertex(const Vec2& pos) const
{
    Grid3D* g = grid3D();
    return g ? g->getVertex(pos) : Vec3();
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& pos) const
{
    Grid3D* g = grid3D();
    return g ? g->getOriginalVertex(pos) : Vec3();
}

void Grid3DAction::setVertex(const Vec2& pos, const Vec3& vertex)
{
    if (Grid3D* g = grid3D())
        g->setVertex(pos, vertex);
}

void Grid3DAction::moveVertices(const std::function<Vec3(int x, int y, Vec3 vertex)>& move)
{
    Grid3D* g = grid3D();
    if (!g)
        return;
    const Size& size = g->getGridSize();
    // Corners outnumber cells by one each way, hence <=: 3 by 2 cells have 4 by 3 vertices.
    for (int x = 0; x <= static_cast<int>(size.width); ++x)
        for (int y = 0; y <= static_cast<int>(size.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            // Starting from the original vertex keeps offsets from adding up from frame to frame.
            g->setVertex(pos, move(x, y, g->getOriginalVertex(pos)));
        }
}

GridBase* TiledGrid3DAction::getGrid()
{
    auto* node = dynamic_cast<NodeGrid*>(_target);
    if (node && node->getGridRect().size.width > 0)
        return TiledGrid3D::create(_gridSize, node->getGridRect());
    return TiledGrid3D::create(_gridSize);
}

TiledGrid3D* TiledGrid3DAction::tiledGrid() const { return dynamic_cast<TiledGrid3D*>(targetGrid()); }

Quad3 TiledGrid3DAction::getTile(const Vec2& pos) const
{
    TiledGrid3D* g = tiledGrid();
    return g ? g->getTile(pos) : Quad3();
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& pos) const
{
    TiledGrid3D* g = tiledGrid();
    return g ? g->getOriginalTile(pos) : Quad3();
}

void TiledGrid3DAction::moveTiles(const std::function<Quad3(int x, int y, Quad3 tile)>& move)
{
    TiledGrid3D* g = tiledGrid();
    if (!g)
        return;
    const Size& size = g->getGridSize();
    // Tiles match cells, hence < here: 3 by 2 cells are 6 tiles.
    for (int x = 0; x < static_cast<int>(size.width); ++x)
        for (int y = 0; y < static_cast<int>(size.height); ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            g->setTile(pos, move(x, y, g->getOriginalTile(pos)));
        }
}

void TiledGrid3DAction::setTile(const Vec2& pos, const Quad3& coords)
{
    if (TiledGrid3D* g = tiledGrid())
        g->setTile(pos, coords);
}

} // namespace cc
