/*
 * Nested clips are worked out while nodes are visited, but take effect only when the renderer runs
 * the queued commands. begin saves the current clip in the instance, narrows it and queues a
 * command that applies it; end puts the saved clip back and queues a command that does the same on
 * the GL side. The current clip is shared by every instance, so each begin needs its own end,
 * nested like brackets.
 */
#include "2d/ScissorClip.h"

#include <GL/glew.h>

#include <algorithm>

#include "2d/Director.h"
#include "2d/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/GLStateCache.h"

namespace cc {

namespace {

// The clip of the nodes being visited: whether one encloses the current
// node, and the rectangle it leaves.
bool s_clipping = false;
Rect s_clip;

void scissor(const Rect& rect)
{
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->setScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

} // namespace

Rect ScissorClip::worldBounds(const Mat4& world, const Rect& local)
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    // Four corners are needed because a rotated or skewed box can have its extremes at any of
    // them.
    for (const Vec2& corner : {local.origin, Vec2(local.getMaxX(), local.getMinY()), Vec2(local.getMinX(), local.getMaxY()),
                               Vec2(local.getMaxX(), local.getMaxY())}) {
        Vec3 p(corner.x, corner.y, 0);
        world.transformPoint(&p);
        minX = first ? p.x : std::min(minX, p.x);
        maxX = first ? p.x : std::max(maxX, p.x);
        minY = first ? p.y : std::min(minY, p.y);
        maxY = first ? p.y : std::max(maxY, p.y);
        first = false;
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void ScissorClip::begin(Renderer* renderer, Ref* owner, float globalZOrder, const Rect& worldRect)
{
    _hadOuter = s_clipping;
    _outer = s_clip;
    Rect inner = worldRect;
    if (_hadOuter) {
        const float x1 = std::max(worldRect.getMinX(), _outer.getMinX());
        const float y1 = std::max(worldRect.getMinY(), _outer.getMinY());
        const float x2 = std::min(worldRect.getMaxX(), _outer.getMaxX());
        const float y2 = std::min(worldRect.getMaxY(), _outer.getMaxY());
        // Clips that don't meet get size 0, not a negative one: x1 = 50 with x2 = 40 gives width
        // 0.
        inner = Rect(x1, y1, std::max(0.0f, x2 - x1), std::max(0.0f, y2 - y1));
    }
    s_clipping = true;
    s_clip = inner;
    _before.init(globalZOrder);
    _before.func = [inner] { scissor(inner); };
    renderer->addCommand(&_before, owner);
}

void ScissorClip::end(Renderer* renderer, Ref* owner, float globalZOrder)
{
    s_clipping = _hadOuter;
    s_clip = _outer;
    const bool hadOuter = _hadOuter;
    const Rect outer = _outer;
    _after.init(globalZOrder);
    // Copies are captured, since the members may hold another clip when this runs.
    _after.func = [hadOuter, outer] {
        if (hadOuter)
            scissor(outer);
        else
            GL::setEnabled(GL_SCISSOR_TEST, false);
    };
    renderer->addCommand(&_after, owner);
}

} // namespace cc
