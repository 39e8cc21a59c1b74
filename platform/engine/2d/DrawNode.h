// Stand-in types of the engine: The draw node: primitives drawn by a node.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class DrawNode : public Node {};

} // namespace cc
