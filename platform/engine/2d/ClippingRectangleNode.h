// Stand-in types of the engine: The clipping rectangle node: children drawn inside a rectangle.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class ClippingRectangleNode : public Node {};

} // namespace cc
