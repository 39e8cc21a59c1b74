// Conversions between the engine's math types and Bullet's, and the checks
// of the numbers handed to Bullet. Matrices lose their scale on the way to
// Bullet (a rigid transform has none).
#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cmath>

#include "math/CheckedNumbers.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

namespace cc {

// Bullet takes any float and carries a NaN or an infinity on: a body whose
// bounds overflow leaves the simulation, a step count or a grid cell made
// from one is undefined, a zero axis normalises to NaN. Every number a
// caller gives goes through the checks of math/CheckedNumbers.h or these.
inline bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline bool isFinite(const Mat4& m)
{
    for (float f : m.m)
        if (!std::isfinite(f))
            return false;
    return true;
}

inline void requireFinite(const Vec3& value, const char* what)
{
    if (!isFinite(value))
        refuseNumber(what, "a finite vector");
}

inline void requireNonNegative(const Vec3& value, const char* what)
{
    if (!isFinite(value) || value.x < 0 || value.y < 0 || value.z < 0)
        refuseNumber(what, "a finite vector without a part below 0");
}

// A direction is normalised on its way in: its squared length must be a
// finite number above 0.
inline void requireDirection(const Vec3& value, const char* what)
{
    const float lengthSquared = value.lengthSquared();
    if (!(std::isfinite(lengthSquared) && lengthSquared > 0))
        refuseNumber(what, "a finite vector other than zero");
}

inline void requireFinite(const Quaternion& q, const char* what)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        refuseNumber(what, "a finite quaternion");
}

inline void requireFinite(const Mat4& value, const char* what)
{
    if (!isFinite(value))
        refuseNumber(what, "a finite matrix");
}

// The placement of an object in its node's space.
inline void requireOffset(const Vec3& translation, const Quaternion& rotation)
{
    requireFinite(translation, "the translation");
    requireFinite(rotation, "the rotation");
}

inline btVector3 toBullet(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBullet(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }

// A zero quaternion has no rotation to give: it reads as the identity.
inline btQuaternion toBullet(const Quaternion& q)
{
    if (q.isZero())
        return btQuaternion::getIdentity();
    btQuaternion r(q.x, q.y, q.z, q.w);
    return r.normalized();
}
inline Quaternion fromBullet(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }

inline btTransform toBullet(const Mat4& m)
{
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    if (!m.decompose(&scale, &rotation, &translation))
        rotation = Quaternion();
    return btTransform(toBullet(rotation), toBullet(translation));
}

inline Mat4 fromBullet(const btTransform& t)
{
    btScalar m[16];
    t.getOpenGLMatrix(m);
    float f[16];
    for (int i = 0; i < 16; ++i)
        f[i] = static_cast<float>(m[i]);
    return Mat4(f);
}

} // namespace cc
