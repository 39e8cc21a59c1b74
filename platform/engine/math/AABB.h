// Axis-aligned bounding box: a minimum and a maximum corner. Real: the box
// arithmetic (corners, merging, containment, overlap, transforming by a
// matrix). An empty box has its minimum above its maximum.
#pragma once

#include <sys/types.h>

#include "math/Math.h"

namespace cc {

class AABB {
public:
    AABB() { reset(); }
    AABB(const Vec3& min, const Vec3& max) { set(min, max); }

    Vec3 getCenter() const { return (_min + _max) * 0.5f; }
    // Writes the eight corners: the four at the maximum z (top left, bottom
    // left, bottom right, top right seen from +z), then the four at the
    // minimum z (top right, bottom right, bottom left, top left).
    void getCorners(Vec3* dst) const;
    bool intersects(const AABB& other) const;
    bool containPoint(const Vec3& point) const;
    void merge(const AABB& other);
    void set(const Vec3& min, const Vec3& max);
    void reset();
    bool isEmpty() const;
    // Grows the box to hold `count` points; nothing for null points.
    void updateMinMax(const Vec3* points, ssize_t count);
    // The box around the transformed corners; an empty box stays empty.
    void transform(const Mat4& mat);

    Vec3 _min;
    Vec3 _max;
};

} // namespace cc
