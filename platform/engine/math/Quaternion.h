// Rotation quaternion (x, y, z imaginary, w real).
#pragma once

#include "math/Vec3.h"

namespace cc {

// Holds a rotation as four floats and offers in-place methods beside get... variants that work on
// a copy. Products compose rotations right to left, matching the vector operator, so (a * b) * v
// equals a * (b * v) for unit quaternions up to rounding. Nothing normalises automatically after a
// product or a lerp; callers that chain many products need normalize() to keep unit length.
class Mat4;

class Quaternion {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // With w at 1 a default-constructed quaternion is the identity, not zero.
    float w = 1.0f;

    Quaternion() = default;
    Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}
    // Rotation of angle radians about axis.
    Quaternion(const Vec3& axis, float angle) { set(axis, angle); }
    // Rotation part of a matrix without scale.
    explicit Quaternion(const Mat4& m) { set(m); }

    static const Quaternion& identity();
    static const Quaternion& zero();
    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void set(const Vec3& axis, float angle);
    void set(const Mat4& m);
    void setIdentity() { set(0.0f, 0.0f, 0.0f, 1.0f); }

    void conjugate() { x = -x; y = -y; z = -z; }
    // Equals the inverse when the length is one, without the division.
    Quaternion getConjugated() const { return Quaternion(-x, -y, -z, w); }
    // False, leaving the quaternion unchanged, when it has no inverse.
    bool inverse();
    // The result of inverse() is dropped, so a quaternion without an inverse comes back as a plain
    // copy.
    Quaternion getInversed() const { Quaternion q(*this); q.inverse(); return q; }
    void normalize();
    Quaternion getNormalized() const { Quaternion q(*this); q.normalize(); return q; }
    void multiply(const Quaternion& q) { multiply(*this, q, this); }
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);
    // Angle in radians; axis normalised.
    float toAxisAngle(Vec3* axis) const;

    // Componentwise blend; the result is generally shorter than unit length and is not normalised
    // here.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const { Quaternion r; multiply(*this, q, &r); return r; }
    Quaternion& operator*=(const Quaternion& q) { multiply(q); return *this; }
    // Rotates v.
    Vec3 operator*(const Vec3& v) const;
    // Exact comparison: q and -q turn vectors alike yet compare unequal.
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    static const Quaternion ZERO;
};

} // namespace cc
