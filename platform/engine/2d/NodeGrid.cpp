/*
 * Draws a node, its children and an optional target through a deformable grid. Both visit
 * functions wrap their drawing in a callback for drawThroughGrid, which runs it directly when the
 * grid cannot be used, and otherwise runs it into a texture that is queued as the grid's
 * triangles. The texture and the draw command are members, kept from one frame to the next.
 */
#include "2d/NodeGrid.h"

#include "2d/Director.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "math/CheckedNumbers.h"
#include "renderer/Renderer.h"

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

void NodeGrid::setTarget(Node* target)
{
    if (_gridTarget == target)
        return;
    // The new target is held before the old one is let go, so a refusal leaves the grid as it was.
    // A null target skips the check and just clears the slot.
    if (target && !holdNode(target)) {
        log("NodeGrid::setTarget - the target is the grid itself or holds it: refused");
        return;
    }
    letGoNode(_gridTarget);
    _gridTarget = target;
}

// The target is drawn after the children, in the grid node's space, and
// through the grid with them.
void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    drawThroughGrid(renderer, [&] {
        Node::visit(renderer, parentTransform, parentFlags);
        if (_visible && _gridTarget)
            _gridTarget->visit(renderer, _modelViewTransform, parentFlags);
    });
}

void NodeGrid::visitThroughGrid(Node* content, Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (content)
        drawThroughGrid(renderer, [&] { content->visit(renderer, parentTransform, parentFlags); });
}

void NodeGrid::drawThroughGrid(Renderer* renderer, const std::function<void()>& draw)
{
    GridBase* grid = _nodeGrid;
    if (!_visible || !renderer || !grid || !grid->isActive()) {
        draw();
        return;
    }
    const Size win = Director::getInstance()->getWinSize();
    const int wide = clampedInt(win.width, 0, kMostFrameSide), high = clampedInt(win.height, 0, kMostFrameSide);
    // The texture is reused from frame to frame and made again only when the clamped window size
    // differs from its own.
    if (!_capture || !_capture->getContentSize().equals(Size(static_cast<float>(wide), static_cast<float>(high))))
        _capture = RenderTexture::create(wide, high);
    Sprite* shown = _capture ? _capture->getSprite() : nullptr;
    if (!shown || !shown->getTexture()) {
        draw();
        return;
    }
    grid->beforeDraw();
    _capture->beginWithClear(0, 0, 0, 0);
    draw();
    _capture->end();
    grid->afterDraw(this);
    std::vector<V3F_C4B_T2F> vertices;
    grid->appendTriangles(&vertices, win);
    if (vertices.empty())
        return;
    _gridCommand.init(_globalZOrder, shown->getTexture(), BlendFunc::ALPHA_PREMULTIPLIED, std::move(vertices),
                      Mat4::IDENTITY);
    // The renderer gets a pointer to the command, so it is a member and not a local that would end
    // with this call.
    renderer->addCommand(&_gridCommand, this);
}

} // namespace cc
