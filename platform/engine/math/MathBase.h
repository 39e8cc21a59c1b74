// Shared constants and small helpers of the engine's math types.
#pragma once

#include <cmath>

namespace cc {

// Float thresholds, a clamp and degree/radian conversions; the vector and quaternion code compares
// MATH_TOLERANCE with squared lengths, not lengths.
constexpr float MATH_FLOAT_SMALL = 1.0e-37f;
constexpr float MATH_TOLERANCE = 2e-37f;
constexpr float MATH_EPSILON = 0.000001f;
constexpr float MATH_PI = 3.14159265358979323846f;

// Reversed bounds are swapped first, so clampf(5, 10, 0) gives 5. A NaN value fails both
// comparisons and comes out as the upper bound.
inline float clampf(float value, float minInclusive, float maxInclusive)
{
    if (minInclusive > maxInclusive) {
        float t = minInclusive;
        minInclusive = maxInclusive;
        maxInclusive = t;
    }
    return value < minInclusive ? minInclusive : value < maxInclusive ? value : maxInclusive;
}

} // namespace cc

#ifndef CC_DEGREES_TO_RADIANS
#define CC_DEGREES_TO_RADIANS(angle) ((angle) * 0.01745329252f)
#endif
#ifndef CC_RADIANS_TO_DEGREES
#define CC_RADIANS_TO_DEGREES(angle) ((angle) * 57.29577951f)
#endif
#ifndef MATH_DEG_TO_RAD
#define MATH_DEG_TO_RAD(x) ((x) * 0.0174532925f)
#endif
#ifndef MATH_RAD_TO_DEG
#define MATH_RAD_TO_DEG(x) ((x) * 57.29577951f)
#endif
