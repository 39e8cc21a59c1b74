// Out-of-line members and constants of Vec2, Vec3 and Vec4.
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace cc {

// Holds the vector operations that need more than a line, together with the shared constant
// vectors. Normalising tests the squared length first, so a vector of length one or almost zero
// skips the square root and division. The planar rotation methods share one in-place routine, and
// clamping works on each axis separately.
void Vec2::clamp(const Vec2& min, const Vec2& max)
{
    x = clampf(x, min.x, max.x);
    y = clampf(y, min.y, max.y);
}

void Vec2::normalize()
{
    float n = lengthSquared();
    // The test is on the squared length, so vectors shorter than about 4.5e-19 stay as they are.
    if (n == 1.0f || n < MATH_TOLERANCE)
        return;
    scale(1.0f / std::sqrt(n));
}

float Vec2::getAngle(const Vec2& other) const
{
    Vec2 a = getNormalized();
    Vec2 b = other.getNormalized();
    // From (1, 0) to (0, 1) the cross is 1 and the dot 0, giving +pi/2; the opposite order gives
    // -pi/2.
    float angle = std::atan2(a.cross(b), a.dot(b));
    return std::fabs(angle) < MATH_EPSILON ? 0.0f : angle;
}

void Vec2::rotate(const Vec2& point, float angle)
{
    float s = std::sin(angle);
    float c = std::cos(angle);
    // Both offsets are taken before x is overwritten, since the new y needs the old x.
    float dx = x - point.x;
    float dy = y - point.y;
    x = dx * c - dy * s + point.x;
    y = dx * s + dy * c + point.y;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    Vec2 v(*this);
    v.rotate(pivot, angle);
    return v;
}

Vec2 Vec2::project(const Vec2& other) const
{
    float d = other.lengthSquared();
    if (d == 0.0f)
        return Vec2::ZERO;
    // Projecting (3, 4) on (2, 0): the dot is 6, d is 4, and 1.5 times other gives (3, 0).
    return other * (dot(other) / d);
}

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ONE(1.0f, 1.0f);
const Vec2 Vec2::UNIT_X(1.0f, 0.0f);
const Vec2 Vec2::UNIT_Y(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1.0f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0.0f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0.0f);

void Vec3::normalize()
{
    float n = lengthSquared();
    if (n == 1.0f || n < MATH_TOLERANCE)
        return;
    scale(1.0f / std::sqrt(n));
}

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::ONE(1.0f, 1.0f, 1.0f);
const Vec3 Vec3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vec3 Vec3::UNIT_Z(0.0f, 0.0f, 1.0f);

const Vec4 Vec4::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const Vec4 Vec4::ONE(1.0f, 1.0f, 1.0f, 1.0f);
const Vec4 Vec4::UNIT_X(1.0f, 0.0f, 0.0f, 0.0f);
const Vec4 Vec4::UNIT_Y(0.0f, 1.0f, 0.0f, 0.0f);
const Vec4 Vec4::UNIT_Z(0.0f, 0.0f, 1.0f, 0.0f);
const Vec4 Vec4::UNIT_W(0.0f, 0.0f, 0.0f, 1.0f);

} // namespace cc
