// Stand-in types of the engine: The parallax node: children moved at their own ratios.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class ParallaxNode : public Node {};

} // namespace cc
