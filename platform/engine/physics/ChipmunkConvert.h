// Conversions between engine vectors and chipmunk's, for the physics sources,
// and the checks of the numbers handed to chipmunk.
#pragma once

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "math/Math.h"

namespace cc {

inline cpVect cpVec(const Vec2& v) { return cpv(v.x, v.y); }
inline Vec2 toVec2(cpVect v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }

// chipmunk's assertions abort the process on a non-finite number and on a
// negative mass, moment, friction or elasticity. A number a caller gives is
// checked before it is stored or handed on, and refused with
// std::invalid_argument (the bindings raise it as a Lua error).
[[noreturn]] inline void refusePhysicsNumber(const char* what, const char* rule)
{
    throw std::invalid_argument(std::string(what) + " must be " + rule);
}

inline void requireFinite(double value, const char* what)
{
    if (!std::isfinite(value))
        refusePhysicsNumber(what, "a finite number");
}

inline void requireFinite(const Vec2& value, const char* what)
{
    if (!std::isfinite(value.x) || !std::isfinite(value.y))
        refusePhysicsNumber(what, "a finite vector");
}

inline void requireFinite(const Vec2* points, int count, const char* what)
{
    for (int i = 0; points && i < count; ++i)
        requireFinite(points[i], what);
}

inline void requireNonNegative(double value, const char* what)
{
    if (!(std::isfinite(value) && value >= 0))
        refusePhysicsNumber(what, "a finite number not below 0");
}

// A limit may be infinite (no limit) but not NaN.
inline void requireNumber(double value, const char* what)
{
    if (std::isnan(value))
        refusePhysicsNumber(what, "a number");
}

} // namespace cc
