// Four-component float vector (homogeneous points and directions).
#pragma once

#include <cmath>

#include "math/MathBase.h"

namespace cc {

// Four floats treated alike: lengths, dot products, scaling and negation include w, and nothing
// here divides by it. The meaning of w comes from the matrix product, where 1 lets a translation
// apply and 0 leaves it out. In-place methods serve the compound operators, and the binary
// operators return new vectors.
class Vec4 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Zero by default, so a default vector is a direction in homogeneous terms and not the origin
    // point, which is UNIT_W.
    float w = 0.0f;

    Vec4() = default;
    Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Vec4(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void setZero() { x = y = z = w = 0.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    void add(const Vec4& v) { x += v.x; y += v.y; z += v.z; w += v.w; }
    void subtract(const Vec4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; }
    void scale(float s) { x *= s; y *= s; z *= s; w *= s; }
    void negate() { x = -x; y = -y; z = -z; w = -w; }

    // Takes in w: (0, 3, 0, 4) has length 5.
    float length() const { return std::sqrt(lengthSquared()); }
    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float distance(const Vec4& v) const { return (v - *this).length(); }
    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    // Leaves a zero vector unchanged.
    void normalize()
    {
        // Scales to unit length over four components, which is not a perspective divide: (0, 3, 0,
        // 4) becomes (0, 0.6, 0, 0.8), and w does not end up as 1.
        float n = lengthSquared();
        if (n == 1.0f || n < MATH_TOLERANCE)
            return;
        scale(1.0f / std::sqrt(n));
    }
    Vec4 getNormalized() const { Vec4 v(*this); v.normalize(); return v; }

    // Exact on each component, with no tolerance; a vector holding NaN does not even equal itself.
    bool equals(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    // Divides w too, so it suits homogeneous values: dividing by a nonzero w leaves w at 1.
    Vec4 operator/(float s) const { return Vec4(x / s, y / s, z / s, w / s); }
    Vec4& operator+=(const Vec4& v) { add(v); return *this; }
    Vec4& operator-=(const Vec4& v) { subtract(v); return *this; }
    Vec4& operator*=(float s) { scale(s); return *this; }
    bool operator==(const Vec4& v) const { return equals(v); }
    bool operator!=(const Vec4& v) const { return !equals(v); }

    static const Vec4 ZERO;
    static const Vec4 ONE;
    static const Vec4 UNIT_X;
    static const Vec4 UNIT_Y;
    static const Vec4 UNIT_Z;
    static const Vec4 UNIT_W;
};

inline Vec4 operator*(float s, const Vec4& v) { return v * s; }

} // namespace cc
