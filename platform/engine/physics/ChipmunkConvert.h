// Conversions between engine vectors and chipmunk's, for the physics sources.
#pragma once

#include <chipmunk/chipmunk.h>

#include "math/Math.h"

namespace cc {

inline cpVect cpVec(const Vec2& v) { return cpv(v.x, v.y); }
inline Vec2 toVec2(cpVect v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }

} // namespace cc
