// Stand-in types of the engine: the 2D physics classes that core classes
// name (a node's physics body). Members are added as their bindings are built.
#pragma once

#include "base/Component.h"

namespace cc {

class PhysicsBody : public Component {};

} // namespace cc
