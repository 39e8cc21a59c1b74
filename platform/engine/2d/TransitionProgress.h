// Stand-in types of the engine: Progress transitions: the new scene revealed by a progress timer.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Transition.h"

namespace cc {

class TransitionProgress : public TransitionScene {};
class TransitionProgressRadialCCW : public TransitionProgress {};
class TransitionProgressRadialCW : public TransitionProgress {};
class TransitionProgressHorizontal : public TransitionProgress {};
class TransitionProgressVertical : public TransitionProgress {};
class TransitionProgressInOut : public TransitionProgress {};
class TransitionProgressOutIn : public TransitionProgress {};

} // namespace cc
