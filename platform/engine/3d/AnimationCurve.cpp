/*
 * Reads a keyed track's value at a given time. Both sampleTrack forms refuse an empty track, have
 * spanAt pick two keys and a fraction, then blend the values there; rotations are also normalised
 * and turned the shorter way. Keys must rise in time, since spanAt searches them by halves.
 */
#include "3d/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace cc {

namespace {

// The key pair around `time` and the fraction between them; `second` equals
// `first` outside the keys or when the track does not interpolate.
struct Span {
    size_t first = 0;
    size_t second = 0;
    float fraction = 0.0f;
};

template <class T>
Span spanAt(const AnimationTrack<T>& track, float time, const CurveSampling& sampling)
{
    Span span;
    const std::vector<float>& times = track.times;
    // Written as a negation so that a NaN time also lands on the first key instead of reaching the
    // search.
    if (!(time > times.front()))
        return span;
    if (time >= times.back()) {
        span.first = span.second = times.size() - 1;
        return span;
    }
    // The first key later than the time. With keys at 0, 1 and 3 and time 2 this is index 2, so
    // the pair is 1 and 2 and the fraction 0.5.
    const size_t after = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    span.first = after - 1;
    span.second = after;
    const float length = times[after] - times[after - 1];
    span.fraction = length > 0 ? (time - times[after - 1]) / length : 0.0f;
    if (!sampling.interpolate || track.interpolation == CurveInterpolation::STEP) {
        span.second = span.first;
        span.fraction = 0.0f;
    }
    return span;
}

} // namespace

bool sampleTrack(const AnimationTrack<Vec3>& track, float time, const CurveSampling& sampling, Vec3* out)
{
    if (track.empty())
        return false;
    const Span span = spanAt(track, time, sampling);
    const Vec3& a = track.values[span.first];
    const Vec3& b = track.values[span.second];
    *out = a + (b - a) * span.fraction;
    return true;
}

bool sampleTrack(const AnimationTrack<Quaternion>& track, float time, const CurveSampling& sampling,
                 Quaternion* out)
{
    if (track.empty())
        return false;
    const Span span = spanAt(track, time, sampling);
    Quaternion a = track.values[span.first].getNormalized();
    Quaternion b = track.values[span.second].getNormalized();
    // The shorter way round.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0)
        b = Quaternion(-b.x, -b.y, -b.z, -b.w);
    if (sampling.slerp) {
        Quaternion::slerp(a, b, span.fraction, out);
    } else {
        // A straight blend falls inside the unit sphere, which is why the result is normalised
        // below.
        const float t = span.fraction;
        *out = Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    }
    out->normalize();
    return true;
}

} // namespace cc
