/*
 * Moves its children at different speeds by rewriting their local positions whenever the sum of
 * positions up the parent chain changes. Adding a child records its ratio and offset and places it
 * at once; visit compares the current sum with the one last used and re-places the children before
 * the base class visits them. The entries hold plain pointers, so removal has to drop them
 * together with the child list.
 */
#include "2d/ParallaxNode.h"

#include <algorithm>

namespace cc {

ParallaxNode* ParallaxNode::create()
{
    auto* node = new ParallaxNode();
    node->init();
    node->autorelease();
    return node;
}

void ParallaxNode::addChild(Node* child, int z, const Vec2& parallaxRatio, const Vec2& positionOffset)
{
    if (!child || child->getParent())
        return Node::addChild(child, z, child ? child->getTag() : INVALID_TAG); // refused with its message
    _entries.push_back({child, parallaxRatio, positionOffset});
    const Vec2 position = absolutePosition();
    // The negated position cancels the node's own movement and the ratio puts a share of it back:
    // at x = 100 with ratio 0.5 and offset 0 the child gets -100 + 50 = -50, and so appears at 50.
    child->setPosition(-position.x + position.x * parallaxRatio.x + positionOffset.x,
                       -position.y + position.y * parallaxRatio.y + positionOffset.y);
    Node::addChild(child, z, child->getTag());
}

void ParallaxNode::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/)
{
    log("ParallaxNode: use addChild(child, z, parallaxRatio, positionOffset) instead");
}

void ParallaxNode::addChild(Node* /*child*/, int /*localZOrder*/, const std::string& /*name*/)
{
    log("ParallaxNode: use addChild(child, z, parallaxRatio, positionOffset) instead");
}

void ParallaxNode::removeChild(Node* child, bool cleanup)
{
    // The entry goes before the base call, which may free the child; place would otherwise write
    // through a dangling pointer.
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [child](const Entry& e) { return e.child == child; }),
                   _entries.end());
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    _entries.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

Vec2 ParallaxNode::absolutePosition() const
{
    Vec2 position = _position;
    for (const Node* node = _parent; node; node = node->getParent())
        position = position + node->getPosition();
    return position;
}

void ParallaxNode::place(const Vec2& position)
{
    for (const Entry& entry : _entries) {
        entry.child->setPosition(-position.x + position.x * entry.ratio.x + entry.offset.x,
                                 -position.y + position.y * entry.ratio.y + entry.offset.y);
    }
    _lastPosition = position;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    const Vec2 position = absolutePosition();
    if (!position.equals(_lastPosition))
        place(position);
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace cc
