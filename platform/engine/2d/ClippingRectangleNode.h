// A node whose children are clipped to a rectangle in its own space: a GL
// scissor around the rectangle's bounds on the screen while they draw.
// Simplified: a clipping rectangle inside another replaces it.
#pragma once

#include "2d/Node.h"
#include "base/Field.h"
#include "2d/ScissorClip.h"

namespace cc {

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    CC_FLAG(_clippingEnabled, ClippingEnabled, true)

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Rect _clippingRegion;
    ScissorClip _clip;
};

} // namespace cc
