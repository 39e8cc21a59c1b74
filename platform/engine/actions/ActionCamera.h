// Stand-in types of the engine: Camera actions: actions that move the camera of a node.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/ActionInterval.h"

namespace cc {

class ActionCamera : public ActionInterval {};
class OrbitCamera : public ActionCamera {};

} // namespace cc
