// Conversions between the engine's math types and Bullet's. Matrices lose
// their scale on the way to Bullet (a rigid transform has none).
#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

namespace cc {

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
