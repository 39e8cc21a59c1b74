#include "2d/NodeGrid.h"

namespace cc {

NodeGrid* NodeGrid::create() { return create(Rect::ZERO); }

NodeGrid* NodeGrid::create(const Rect& rect)
{
    auto* node = new NodeGrid();
    node->init();
    node->setGridRect(rect);
    node->autorelease();
    return node;
}

} // namespace cc
