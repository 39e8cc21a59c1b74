// Stand-in types of the engine: The motion streak: a fading trail behind a moving node.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class MotionStreak : public Node {};

} // namespace cc
