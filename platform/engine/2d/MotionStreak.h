// The motion streak: a fading trail behind a moving node, widened across the
// way it runs in the x-y plane. Real: its settings (fade time, minimum
// segment, stroke, colour, texture, blend function, fast mode) and its trail
// (MotionStreakBase). Fast mode keeps each place's width direction as it was
// when the place was added instead of smoothing it over both neighbours.
#pragma once

#include "2d/MotionStreakBase.h"

namespace cc {

class MotionStreak : public MotionStreakBase<MotionStreak> {
public:
    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode)
    {
        _fastMode = fastMode;
        _edges.fixed = fastMode;
    }
    const MotionStreakTrail::Edges& trailEdges() const { return _edges; }
    float getFadeTime() const { return _fadeTime; }
    float getMinSeg() const { return _minSeg; }

private:
    bool _fastMode = false;
    MotionStreakTrail::Edges _edges;
};

} // namespace cc
