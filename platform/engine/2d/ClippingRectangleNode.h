// A node whose children are clipped to a rectangle in its own space (a
// scissor when drawn; headless, only the region and the switch are kept).
#pragma once

#include "2d/Node.h"
#include "base/Field.h"

namespace cc {

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    CC_FLAG(_clippingEnabled, ClippingEnabled, true)

protected:
    Rect _clippingRegion;
};

} // namespace cc
