#include "2d/ClippingNode.h"

#include <GL/glew.h>

#include "platform/HeadlessGLContext.h"
#include "renderer/Renderer.h"

namespace cc {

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
    if (_stencil && _running) {
        _stencil->onExitTransitionDidStart();
        _stencil->onExit();
    }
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
    // The stencil's draws mark bit 1 of the stencil buffer without touching
    // the colours; the children then draw where the bit is (or is not) set.
    // Below an alpha threshold of 1, only stencil fragments more opaque than
    // it mark (the alpha test of desktop GL, which applies to shader output).
    const bool alphaTest = _alphaThreshold < 1.0f && HeadlessGLContext::getInstance()->isDesktopGL();
    const float threshold = _alphaThreshold;
    _beforeStencil.init(_globalZOrder);
    _beforeStencil.func = [alphaTest, threshold] {
        if (alphaTest) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, threshold);
        }
        glEnable(GL_STENCIL_TEST);
        glStencilMask(1);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    };
    renderer->addCommand(&_beforeStencil, this);
    _stencil->visit(renderer, parentTransform * getNodeToParentTransform(), parentFlags);
    const bool inverted = _inverted;
    _afterStencil.init(_globalZOrder);
    _afterStencil.func = [inverted, alphaTest] {
        if (alphaTest)
            glDisable(GL_ALPHA_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(inverted ? GL_NOTEQUAL : GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    };
    renderer->addCommand(&_afterStencil, this);
    Node::visit(renderer, parentTransform, parentFlags);
    _afterChildren.init(_globalZOrder);
    _afterChildren.func = [] { glDisable(GL_STENCIL_TEST); };
    renderer->addCommand(&_afterChildren, this);
}

} // namespace cc
