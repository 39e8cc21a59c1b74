#include "2d/ClippingRectangleNode.h"

namespace cc {

ClippingRectangleNode* ClippingRectangleNode::create() { return create(Rect::ZERO); }

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion)
{
    auto* node = new ClippingRectangleNode();
    node->init();
    node->setClippingRegion(clippingRegion);
    node->autorelease();
    return node;
}

} // namespace cc
