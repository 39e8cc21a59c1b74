// Oriented bounding box: a centre, three unit axes and the half extents
// along them. Real: fitting to points (principal axes of the points'
// covariance), containment, corners, overlap by separating axes,
// transforming by a matrix.
#pragma once

#include "math/AABB.h"
#include "math/Math.h"

namespace cc {

class OBB {
public:
    OBB() { reset(); }
    explicit OBB(const AABB& box);
    // Fitted to `count` points; the empty box for null points or none.
    OBB(const Vec3* points, int count);

    bool containPoint(const Vec3& point) const;
    void set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents);
    void reset();
    // Writes the eight corners, in the order of AABB::getCorners for the box's
    // own axes.
    void getCorners(Vec3* dst) const;
    bool intersects(const OBB& other) const;
    // Centre and axes through the matrix; extents scale with the axes.
    void transform(const Mat4& mat);

    Vec3 _center;
    Vec3 _xAxis;
    Vec3 _yAxis;
    Vec3 _zAxis;
    Vec3 _extents;
};

} // namespace cc
