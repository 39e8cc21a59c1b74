// Quaternion operations.
#include "math/Quaternion.h"

#include <cmath>

#include "math/Mat4.h"

namespace cc {

// Builds rotations from an axis and angle or from a matrix, combines and blends them, and applies
// them to vectors. Results go through dst, and the set overloads pass this as dst. Rotating a
// vector and slerp take their inputs as unit quaternions and do not normalise them, while
// toAxisAngle works on a normalised copy. Angles are in radians.
const Quaternion Quaternion::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

const Quaternion& Quaternion::identity()
{
    // Built on the first call, so initialisers of other static objects can use it too.
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

const Quaternion& Quaternion::zero()
{
    return ZERO;
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst)
{
    Vec3 n = axis.getNormalized();
    float half = angle * 0.5f;
    float s = std::sin(half);
    dst->set(n.x * s, n.y * s, n.z * s, std::cos(half));
}

// The trace or the largest diagonal element picks the branch, which keeps the square root and the
// divisor well away from zero. A half turn about x has the diagonal (1, -1, -1) and trace -1: the
// second branch gets s = 4, x = 1 and w = 0.
void Quaternion::createFromRotationMatrix(const Mat4& mat, Quaternion* dst)
{
    // Element (row r, column c) of a column-major matrix is m[c * 4 + r].
    const float* m = mat.m;
    float m00 = m[0], m11 = m[5], m22 = m[10];
    float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        float s = 0.5f / std::sqrt(trace + 1.0f);
        dst->w = 0.25f / s;
        dst->x = (m[6] - m[9]) * s;
        dst->y = (m[8] - m[2]) * s;
        dst->z = (m[1] - m[4]) * s;
    } else if (m00 > m11 && m00 > m22) {
        float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        dst->w = (m[6] - m[9]) / s;
        dst->x = 0.25f * s;
        dst->y = (m[4] + m[1]) / s;
        dst->z = (m[8] + m[2]) / s;
    } else if (m11 > m22) {
        float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        dst->w = (m[8] - m[2]) / s;
        dst->x = (m[4] + m[1]) / s;
        dst->y = 0.25f * s;
        dst->z = (m[9] + m[6]) / s;
    } else {
        float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        dst->w = (m[1] - m[4]) / s;
        dst->x = (m[8] + m[2]) / s;
        dst->y = (m[9] + m[6]) / s;
        dst->z = 0.25f * s;
    }
}

void Quaternion::set(const Vec3& axis, float angle)
{
    createFromAxisAngle(axis, angle, this);
}

void Quaternion::set(const Mat4& m)
{
    createFromRotationMatrix(m, this);
}

bool Quaternion::inverse()
{
    // The inverse is the conjugate divided by the squared length: (0, 0, 0, 2) has n = 4 and
    // becomes (0, 0, 0, 0.5). At length one the division is skipped.
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        conjugate();
        return true;
    }
    if (n < MATH_TOLERANCE)
        return false;
    n = 1.0f / n;
    set(-x * n, -y * n, -z * n, w * n);
    return true;
}

void Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f || n < MATH_TOLERANCE)
        return;
    n = 1.0f / std::sqrt(n);
    set(x * n, y * n, z * n, w * n);
}

void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst)
{
    // All four results are computed before dst is written, so dst may be q1 or q2, as in the
    // one-argument multiply. For rotations, q2 acts first, then q1.
    float rx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    float ry = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    float rz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    float rw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->set(rx, ry, rz, rw);
}

float Quaternion::toAxisAngle(Vec3* axis) const
{
    Quaternion q = getNormalized();
    axis->set(q.x, q.y, q.z);
    axis->normalize();
    // Rounding can leave w just outside -1..1, where acos gives NaN. The identity yields angle 0
    // and a zero axis.
    return 2.0f * std::acos(clampf(q.w, -1.0f, 1.0f));
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    float t1 = 1.0f - t;
    dst->set(t1 * q1.x + t * q2.x, t1 * q1.y + t * q2.y, t1 * q1.z + t * q2.z, t1 * q1.w + t * q2.w);
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    float cosTheta = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    Quaternion end = q2;
    if (cosTheta < 0.0f) { // take the short way round
        cosTheta = -cosTheta;
        end.set(-q2.x, -q2.y, -q2.z, -q2.w);
    }
    // Nearly equal rotations make sinTheta vanish, so the division below is replaced by a
    // normalised linear blend.
    if (cosTheta > 1.0f - MATH_EPSILON) {
        lerp(q1, end, t, dst);
        dst->normalize();
        return;
    }
    float theta = std::acos(cosTheta);
    float sinTheta = std::sin(theta);
    // The weights move along the arc at constant speed: with theta at 90 degrees and t = 0.5 both
    // are about 0.707.
    float a = std::sin((1.0f - t) * theta) / sinTheta;
    float b = std::sin(t * theta) / sinTheta;
    dst->set(a * q1.x + b * end.x, a * q1.y + b * end.y, a * q1.z + b * end.z, a * q1.w + b * end.w);
}

Vec3 Quaternion::operator*(const Vec3& v) const
{
    // Expands q * v * conjugate(q) into two cross products, which holds for unit length. A quarter
    // turn about z takes (1, 0, 0) to (0, 1, 0): uv * w is (0, 0.5, 0) and uuv is (-0.5, 0, 0).
    Vec3 u(x, y, z);
    Vec3 uv = Vec3::cross(u, v);
    Vec3 uuv = Vec3::cross(u, uv);
    return v + (uv * w + uuv) * 2.0f;
}

} // namespace cc
