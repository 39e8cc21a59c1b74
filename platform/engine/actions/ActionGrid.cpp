#include "actions/ActionGrid.h"

#include <cmath>

#include "2d/NodeGrid.h"

namespace cc {

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    _duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    _gridSize = gridSize;
    return true;
}

void GridAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    auto* node = dynamic_cast<NodeGrid*>(target);
    if (!node)
        return;
    GridBase* grid = node->getGrid();
    if (grid && grid->getReuseGrid() > 0) {
        if (grid->isActive() && grid->getGridSize().equals(_gridSize))
            grid->reuse();
        grid->setReuseGrid(grid->getReuseGrid() - 1);
        return;
    }
    if (grid && grid->isActive())
        grid->setActive(false);
    GridBase* fresh = getGrid();
    if (!fresh)
        return;
    node->setGrid(fresh);
    fresh->setActive(true);
}

GridBase* GridAction::targetGrid() const
{
    auto* node = dynamic_cast<NodeGrid*>(_target);
    return node ? node->getGrid() : nullptr;
}

GridBase* Grid3DAction::getGrid()
{
    auto* node = dynamic_cast<NodeGrid*>(_target);
    if (node && node->getGridRect().size.width > 0)
        return Grid3D::create(_gridSize, node->getGridRect());
    return Grid3D::create(_gridSize);
}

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

void TiledGrid3DAction::setTile(const Vec2& pos, const Quad3& coords)
{
    if (TiledGrid3D* g = tiledGrid())
        g->setTile(pos, coords);
}

} // namespace cc
