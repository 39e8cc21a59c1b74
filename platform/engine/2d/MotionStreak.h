// The motion streak: a fading trail behind a moving node. Real: its settings
// (fade time, minimum segment, stroke, colour, texture, blend function, fast
// mode, sweep axis of the 3D form). Simplified: no trail vertices are kept or
// drawn; reset forgets the starting position.
#pragma once

#include "2d/MotionStreakBase.h"

namespace cc {

class MotionStreak : public MotionStreakBase<MotionStreak> {
public:
    CC_FLAG(_fastMode, FastMode, false)
    float getFadeTime() const { return _fadeTime; }
    float getMinSeg() const { return _minSeg; }
};

} // namespace cc
