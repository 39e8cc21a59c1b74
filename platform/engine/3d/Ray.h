// A ray: an origin and a unit direction. Real: hits on axis-aligned and
// oriented boxes (slab test) with the distance to the hit, transforming by
// a matrix.
#pragma once

#include "3d/OBB.h"
#include "math/AABB.h"
#include "math/Math.h"

namespace cc {

class Ray {
public:
    Ray() : _direction(0, 0, 1) {}
    Ray(const Vec3& origin, const Vec3& direction) { set(origin, direction); }

    // Whether the ray meets the box; `distance` (may be null) gets the
    // distance from the origin to the first hit, 0 from inside the box.
    bool intersects(const AABB& box, float* distance = nullptr) const;
    bool intersects(const OBB& box, float* distance = nullptr) const;
    // The direction is normalised (a zero direction stays zero).
    void set(const Vec3& origin, const Vec3& direction);
    void transform(const Mat4& mat);

    Vec3 _origin;
    Vec3 _direction;
};

} // namespace cc
