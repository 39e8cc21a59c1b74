// Three-component float vector.
#pragma once

#include <cmath>

#include "math/MathBase.h"

namespace cc {

// Value type for positions, directions and axes in space, with public components and no cached
// length. In-place methods do the work behind the compound operators, while binary operators and
// getNormalized() return new vectors. Both the void cross overloads go through the static one that
// returns a value. Equality is exact; fuzzyEquals allows a tolerance per axis.
class Vec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    explicit Vec3(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}
    // The difference p2 - p1, so the order of the arguments sets the direction: (1, 0, 0) and (3,
    // 0, 0) give (2, 0, 0).
    Vec3(const Vec3& p1, const Vec3& p2) : x(p2.x - p1.x), y(p2.y - p1.y), z(p2.z - p1.z) {}

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }
    void set(const Vec3& v) { *this = v; }
    void setZero() { x = y = z = 0.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f && z == 1.0f; }

    void add(const Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void subtract(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void scale(float s) { x *= s; y *= s; z *= s; }
    void negate() { x = -x; y = -y; z = -z; }

    float length() const { return std::sqrt(lengthSquared()); }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float distance(const Vec3& v) const { return (v - *this).length(); }
    // Skips the square root; compare it with a squared limit.
    float distanceSquared(const Vec3& v) const { return (v - *this).lengthSquared(); }
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }
    // The product is complete before the assignment, so no component is read after it has changed.
    void cross(const Vec3& v) { *this = cross(*this, v); }
    // Unit x crossed with unit y gives unit z; swapping the arguments flips the sign. Parallel or
    // zero inputs give the zero vector.
    static Vec3 cross(const Vec3& a, const Vec3& b)
    {
        return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    // dst may be a or b, because the product is built as a temporary first.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst) { *dst = cross(a, b); }
    // Leaves a zero vector unchanged.
    void normalize();
    Vec3 getNormalized() const { Vec3 v(*this); v.normalize(); return v; }
    // alpha 0 gives this vector and 1 gives target; it is not clamped, so other values
    // extrapolate.
    Vec3 lerp(const Vec3& target, float alpha) const { return *this * (1.0f - alpha) + target * alpha; }

    bool equals(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    // Each axis may differ by up to variance inclusive, so the vectors can lie further apart than
    // variance. A NaN component makes it false.
    bool fuzzyEquals(const Vec3& v, float variance) const
    {
        return std::fabs(x - v.x) <= variance && std::fabs(y - v.y) <= variance && std::fabs(z - v.z) <= variance;
    }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) { add(v); return *this; }
    Vec3& operator-=(const Vec3& v) { subtract(v); return *this; }
    Vec3& operator*=(float s) { scale(s); return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const Vec3& v) const { return equals(v); }
    bool operator!=(const Vec3& v) const { return !equals(v); }
    // Compares x, then y, then z, each later component deciding ties only; this lets vectors
    // without NaN key ordered containers.
    bool operator<(const Vec3& v) const
    {
        return x < v.x || (x == v.x && (y < v.y || (y == v.y && z < v.z)));
    }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

} // namespace cc
