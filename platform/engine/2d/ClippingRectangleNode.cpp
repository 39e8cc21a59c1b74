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

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !_clippingEnabled || !renderer) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The region's bounds in world points, which the default camera shows
    // one to one on the screen.
    _clip.begin(renderer, this, _globalZOrder,
                ScissorClip::worldBounds(parentTransform * getNodeToParentTransform(), _clippingRegion));
    Node::visit(renderer, parentTransform, parentFlags);
    _clip.end(renderer, this, _globalZOrder);
}

} // namespace cc
