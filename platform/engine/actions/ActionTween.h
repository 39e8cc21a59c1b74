// Stand-in types of the engine: The tween action: runs a named property of its target.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/ActionInterval.h"

namespace cc {

class ActionTween : public ActionInterval {};

} // namespace cc
