// Stand-in types of the engine: The page-turn transition.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Transition.h"

namespace cc {

class TransitionPageTurn : public TransitionScene {};

} // namespace cc
