// Conversions between engine vectors and chipmunk's, for the physics sources,
// and the checks of the numbers handed to chipmunk.
#pragma once

#include <chipmunk/chipmunk.h>

#include <cmath>

#include "math/CheckedNumbers.h"
#include "math/Math.h"

namespace cc {

inline cpVect cpVec(const Vec2& v) { return cpv(v.x, v.y); }
inline Vec2 toVec2(cpVect v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }

// chipmunk's assertions abort the process on a non-finite number and on a
// negative mass, moment, friction or elasticity: every number a caller gives
// goes through the checks of math/CheckedNumbers.h, vectors through these.
inline void requireFinite(const Vec2& value, const char* what)
{
    if (!std::isfinite(value.x) || !std::isfinite(value.y))
        refuseNumber(what, "a finite vector");
}

inline void requireFinite(const Vec2* points, int count, const char* what)
{
    for (int i = 0; points && i < count; ++i)
        requireFinite(points[i], what);
}

} // namespace cc
