// The 3D motion streak: a motion streak whose ribbon is widened along its
// sweep axis (in the parent's space) wherever it runs. Real: its settings and
// trail, as for MotionStreak.
#pragma once

#include "2d/MotionStreakBase.h"
#include "math/Math.h"

namespace cc {

class MotionStreak3D : public MotionStreakBase<MotionStreak3D> {
public:
    CC_FIELD_REF(Vec3, _sweepAxis, SweepAxis, Vec3(0, 1, 0))
    const MotionStreakTrail::Edges& trailEdges()
    {
        _edges.alongAxis = true;
        _edges.axis = _sweepAxis;
        return _edges;
    }

private:
    MotionStreakTrail::Edges _edges;
};

} // namespace cc
