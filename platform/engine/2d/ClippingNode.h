// The clipping node: children drawn through a stencil node, with an alpha
// threshold and an inverted mode. The stencil follows the node's running
// state. Headless: the stencil is visited with the children's transform but
// no stencil buffer is written, so clipping itself is not observable.
#pragma once

#include "2d/Node.h"
#include "base/Field.h"
#include "base/RefPtr.h"

namespace cc {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    bool init() override;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    void setStencil(Node* stencil);
    // True when the node has children to clip.
    virtual bool hasContent() const { return !_children.empty(); }
    CC_FIELD(float, _alphaThreshold, AlphaThreshold, 1.0f)
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    RefPtr<Node> _stencil;
    bool _inverted = false;
};

} // namespace cc
