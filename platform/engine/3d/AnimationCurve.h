// Key-framed bone curves of 3D animations: per bone, tracks of translation,
// rotation and scale keys with their interpolation, sampled at a time.
#pragma once

#include <string>
#include <vector>

#include "math/Math.h"
#include "math/Quaternion.h"

namespace cc {

enum class CurveInterpolation { LINEAR, STEP, CUBIC };

// Keys in rising time order; an empty track leaves the bone's value alone.
template <class T>
struct AnimationTrack {
    std::vector<float> times;
    std::vector<T> values;
    CurveInterpolation interpolation = CurveInterpolation::LINEAR;
    bool empty() const { return times.empty() || values.size() < times.size(); }
};

struct BoneCurve {
    std::string boneName;
    AnimationTrack<Vec3> translation;
    AnimationTrack<Quaternion> rotation;
    AnimationTrack<Vec3> scale;
};

// How finely a track is sampled: `interpolate` false holds the key at or
// before the time; `slerp` turns rotations along the sphere (else nlerp).
struct CurveSampling {
    bool interpolate = true;
    bool slerp = false;
};

// The track's value at `time` (clamped to its first and last keys); false
// for an empty track.
bool sampleTrack(const AnimationTrack<Vec3>& track, float time, const CurveSampling& sampling, Vec3* out);
bool sampleTrack(const AnimationTrack<Quaternion>& track, float time, const CurveSampling& sampling,
                 Quaternion* out);

} // namespace cc
