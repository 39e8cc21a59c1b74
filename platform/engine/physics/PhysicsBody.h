// Stand-in types of the engine: The 2D physics body that core classes name (a node's physics body).
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Component.h"

namespace cc {

class PhysicsBody : public Component {};

} // namespace cc
