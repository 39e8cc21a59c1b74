// Stand-in types of the engine: The protected node: a node with children of
// its own beside the public ones. Each class exists with its engine base so
// that registrations, type maps and bindings can name it; members are added as
// their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class ProtectedNode : public Node {};

} // namespace cc
