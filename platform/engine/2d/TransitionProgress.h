// Progress transitions: the new scene revealed by a progress timer. The
// reveal is not drawn; the scenes change after the duration.
#pragma once

#include "2d/Transition.h"

namespace cc {

#define CC_PROGRESS_CLASS(T, Base)                                                                                     \
    class T : public Base {                                                                                            \
    public:                                                                                                            \
        static T* create(float t, Scene* scene) { return createTransition<T>(t, scene); }                            \
    };

CC_PROGRESS_CLASS(TransitionProgress, TransitionScene)
CC_PROGRESS_CLASS(TransitionProgressRadialCCW, TransitionProgress)
CC_PROGRESS_CLASS(TransitionProgressRadialCW, TransitionProgress)
CC_PROGRESS_CLASS(TransitionProgressHorizontal, TransitionProgress)
CC_PROGRESS_CLASS(TransitionProgressVertical, TransitionProgress)
CC_PROGRESS_CLASS(TransitionProgressInOut, TransitionProgress)
CC_PROGRESS_CLASS(TransitionProgressOutIn, TransitionProgress)

#undef CC_PROGRESS_CLASS

} // namespace cc
