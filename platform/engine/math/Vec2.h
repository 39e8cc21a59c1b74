// Two-component float vector, also the engine's point type.
#pragma once

#include <cmath>

#include "math/MathBase.h"

namespace cc {

// Plain value type for planar points and directions: two public floats with no hidden state, so
// copies are independent. Mutating methods change the vector in place, and the compound operators
// forward to them or repeat their arithmetic; the get... methods and binary operators return new
// values. A positive angle turns from +x towards +y, and angles are in radians throughout.
// Comparisons are exact except in fuzzyEquals.
class Vec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    Vec2() = default;
    Vec2(float xx, float yy) : x(xx), y(yy) {}
    explicit Vec2(const float* array) : x(array[0]), y(array[1]) {}
    // The vector from p1 to p2.
    Vec2(const Vec2& p1, const Vec2& p2) : x(p2.x - p1.x), y(p2.y - p1.y) {}

    void set(float xx, float yy) { x = xx; y = yy; }
    void set(const Vec2& v) { *this = v; }
    void setZero() { x = y = 0.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f; }

    void add(const Vec2& v) { x += v.x; y += v.y; }
    void subtract(const Vec2& v) { x -= v.x; y -= v.y; }
    void scale(float s) { x *= s; y *= s; }
    // Scales the axes independently; this is not a dot product.
    void scale(const Vec2& s) { x *= s.x; y *= s.y; }
    void negate() { x = -x; y = -y; }
    void clamp(const Vec2& min, const Vec2& max);

    float length() const { return std::sqrt(x * x + y * y); }
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& v) const { return (v - *this).length(); }
    // Needs no square root, which suffices for comparing distances as long as the limit is squared
    // as well.
    float distanceSquared(const Vec2& v) const { return (v - *this).lengthSquared(); }
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // z component of the 3D cross product.
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    // Leaves a zero vector unchanged.
    void normalize();
    Vec2 getNormalized() const { Vec2 v(*this); v.normalize(); return v; }

    // Angle of the vector against the x axis, radians.
    float getAngle() const { return std::atan2(y, x); }
    // Signed angle from this vector to other, radians.
    float getAngle(const Vec2& other) const;
    // Rotates this point about point by angle radians.
    void rotate(const Vec2& point, float angle);
    // Complex multiplication: rotates by other's angle and scales by its length.
    Vec2 rotate(const Vec2& other) const { return Vec2(x * other.x - y * other.y, x * other.y + y * other.x); }
    // Multiplies by other's conjugate, undoing rotate(other) when other has unit length: (0, 1)
    // unrotated by (0, 1) is (1, 0). For other lengths the result is also scaled by the squared
    // length of other after the round trip.
    Vec2 unrotate(const Vec2& other) const { return Vec2(x * other.x + y * other.y, y * other.x - x * other.y); }
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;
    // A quarter turn from +x towards +y: (1, 0) becomes (0, 1). getRPerp turns the other way, to
    // (0, -1).
    Vec2 getPerp() const { return Vec2(-y, x); }
    Vec2 getRPerp() const { return Vec2(y, -x); }
    Vec2 getMidpoint(const Vec2& other) const { return Vec2((x + other.x) * 0.5f, (y + other.y) * 0.5f); }
    // The copying counterpart of clamp. Reversed bounds are swapped on each axis independently by
    // clampf.
    Vec2 getClampPoint(const Vec2& min, const Vec2& max) const
    {
        return Vec2(clampf(x, min.x, max.x), clampf(y, min.y, max.y));
    }
    // The part of this vector that lies along other; a zero other gives the zero vector instead of
    // a division by zero.
    Vec2 project(const Vec2& other) const;
    // alpha is not clamped: values outside 0..1 run past the end points. From (0, 0) to (10, 0),
    // 1.5 gives (15, 0).
    Vec2 lerp(const Vec2& other, float alpha) const { return *this * (1.0f - alpha) + other * alpha; }
    static Vec2 forAngle(float a) { return Vec2(std::cos(a), std::sin(a)); }

    bool equals(const Vec2& v) const { return x == v.x && y == v.y; }
    // Tests a box, not a distance: with variance 1, (0, 0) and (1, 1) match although they lie
    // about 1.41 apart. The edges count as equal.
    bool fuzzyEquals(const Vec2& v, float variance) const
    {
        return x - variance <= v.x && v.x <= x + variance && y - variance <= v.y && v.y <= y + variance;
    }

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    // There is no zero check, so s must be nonzero for a finite result.
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) { add(v); return *this; }
    Vec2& operator-=(const Vec2& v) { subtract(v); return *this; }
    Vec2& operator*=(float s) { scale(s); return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    bool operator==(const Vec2& v) const { return equals(v); }
    bool operator!=(const Vec2& v) const { return !equals(v); }
    // Orders by x, then y, so points can key ordered containers.
    bool operator<(const Vec2& v) const { return x < v.x || (x == v.x && y < v.y); }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    // The anchors are fractions of a width and height, with (0, 0) at the bottom left and y
    // growing upwards.
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};

inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

using Point = Vec2;

} // namespace cc
