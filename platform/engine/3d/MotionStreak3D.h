// The 3D motion streak: a motion streak swept along an axis. Real: its
// settings, as for MotionStreak; simplified in the same way.
#pragma once

#include "2d/MotionStreakBase.h"
#include "math/Math.h"

namespace cc {

class MotionStreak3D : public MotionStreakBase<MotionStreak3D> {
public:
    CC_FIELD_REF(Vec3, _sweepAxis, SweepAxis, Vec3(0, 1, 0))
};

} // namespace cc
