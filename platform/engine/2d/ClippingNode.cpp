#include "2d/ClippingNode.h"
#include "2d/NodeAncestry.h"

#include <GL/glew.h>

#include "renderer/GLContextKind.h"
#include "renderer/Renderer.h"
#include "renderer/GLStateCache.h"

namespace cc {

namespace {

// The stencil test of the clipping nodes being visited: how many enclose
// the current node, and the bits and values their children must match.
struct StencilLevels {
    int depth = 0;
    GLint ref = 0;
    GLuint mask = 0;
};
StencilLevels s_levels;
// The stencil buffer's bits (the GL view asks for 8).
constexpr int kStencilLevels = 8;

} // namespace

ClippingNode* ClippingNode::create() { return create(nullptr); }

ClippingNode* ClippingNode::create(Node* stencil)
{
    auto* node = new ClippingNode();
    node->init(stencil);
    node->autorelease();
    return node;
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil)
{
    setStencil(stencil);
    _alphaThreshold = 1.0f;
    _inverted = false;
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    if (_stencil == stencil)
        return;
    // The stencil runs with this node: one that holds this node would enter
    // and exit it again without end.
    if (stencil && !holdNode(stencil)) {
        log("ClippingNode::setStencil - the stencil is the node itself or holds it");
        return;
    }
    // The stencil's handlers may drop the last other holder of this node.
    RefPtr<Node> self(this);
    if (_stencil && _running) {
        _stencil->onExitTransitionDidStart();
        _stencil->onExit();
    }
    letGoNode(_stencil);
    _stencil = stencil;
    if (_stencil && _running) {
        _stencil->onEnter();
        if (_isTransitionFinished)
            _stencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter()
{
    Node::onEnter();
    if (_stencil)
        _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (_stencil)
        _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    if (_stencil)
        _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    if (_stencil)
        _stencil->onExit();
    Node::onExit();
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    if (!_stencil || !renderer) {
        if (_stencil)
            _stencil->visit(renderer, parentTransform * getNodeToParentTransform(), parentFlags);
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (s_levels.depth >= kStencilLevels) {
        // No stencil bit left: the children are clipped by the outer nodes only.
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // Each clipping node being visited has a bit of the stencil buffer. The
    // stencil's draws set this node's bit without touching the colours; the
    // children then draw where every enclosing node's bit has the value it
    // wants (set, or clear when inverted). Below an alpha threshold of 1,
    // only stencil fragments more opaque than it mark (the alpha test of
    // desktop GL, which applies to shader output).
    const StencilLevels outer = s_levels;
    const GLuint bit = 1u << outer.depth;
    const StencilLevels inner{outer.depth + 1, outer.ref | (_inverted ? 0 : static_cast<GLint>(bit)), outer.mask | bit};
    const bool alphaTest = _alphaThreshold < 1.0f && GL::isDesktopGL();
    const float threshold = _alphaThreshold;
    _beforeStencil.init(_globalZOrder);
    _beforeStencil.func = [alphaTest, threshold, bit] {
        if (alphaTest) {
            GL::setEnabled(GL_ALPHA_TEST, true);
            glAlphaFunc(GL_GREATER, threshold);
        }
        GL::setEnabled(GL_STENCIL_TEST, true);
        glStencilMask(bit); // the clear and the marks touch this node's bit only
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilFunc(GL_ALWAYS, static_cast<GLint>(bit), bit);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    };
    renderer->addCommand(&_beforeStencil, this);
    _stencil->visit(renderer, parentTransform * getNodeToParentTransform(), parentFlags);
    _afterStencil.init(_globalZOrder);
    _afterStencil.func = [alphaTest, inner] {
        if (alphaTest)
            GL::setEnabled(GL_ALPHA_TEST, false);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_EQUAL, inner.ref, inner.mask);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    };
    renderer->addCommand(&_afterStencil, this);
    s_levels = inner;
    Node::visit(renderer, parentTransform, parentFlags);
    s_levels = outer;
    _afterChildren.init(_globalZOrder);
    _afterChildren.func = [outer] {
        if (outer.depth == 0)
            GL::setEnabled(GL_STENCIL_TEST, false);
        else
            glStencilFunc(GL_EQUAL, outer.ref, outer.mask);
    };
    renderer->addCommand(&_afterChildren, this);
}

} // namespace cc
