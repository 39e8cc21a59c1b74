// The clipping node: children drawn through a stencil node, with an alpha
// threshold and an inverted mode. The stencil follows the node's running
// state. Drawing: what the stencil draws (with the children's transform)
// marks the stencil buffer, then the children draw only where it is marked
// (inverted: where it is not). Below an alpha threshold of 1, only stencil
// fragments more opaque than the threshold mark (desktop GL's alpha test; on
// a GLES context every fragment marks). Clipping nodes inside each other
// clip to every enclosing stencil, up to 8 levels (one stencil bit each);
// deeper ones clip nothing more.
#pragma once

#include "2d/Node.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "renderer/CustomCommand.h"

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
    CustomCommand _beforeStencil;
    CustomCommand _afterStencil;
    CustomCommand _afterChildren;
};

} // namespace cc
