#include "2d/ClippingRectangleNode.h"

#include <GL/glew.h>

#include <algorithm>

#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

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
    const Mat4 world = parentTransform * getNodeToParentTransform();
    const Rect& r = _clippingRegion;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const Vec2& corner : {r.origin, Vec2(r.getMaxX(), r.getMinY()), Vec2(r.getMinX(), r.getMaxY()),
                               Vec2(r.getMaxX(), r.getMaxY())}) {
        Vec3 p(corner.x, corner.y, 0);
        world.transformPoint(&p);
        minX = first ? p.x : std::min(minX, p.x);
        maxX = first ? p.x : std::max(maxX, p.x);
        minY = first ? p.y : std::min(minY, p.y);
        maxY = first ? p.y : std::max(maxY, p.y);
        first = false;
    }
    _beforeChildren.init(_globalZOrder);
    _beforeChildren.func = [minX, minY, maxX, maxY] {
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setScissorInPoints(minX, minY, maxX - minX, maxY - minY);
    };
    renderer->addCommand(&_beforeChildren, this);
    Node::visit(renderer, parentTransform, parentFlags);
    _afterChildren.init(_globalZOrder);
    _afterChildren.func = [] { glDisable(GL_SCISSOR_TEST); };
    renderer->addCommand(&_afterChildren, this);
}

} // namespace cc
