/*
 * Keeps a box as two corners and grows it with plain minimum and maximum steps. The reset state,
 * with the corners at opposite extremes, needs no special case when points or boxes are added,
 * because the first one replaces both corners. Transforming goes through the eight corners and
 * rebuilds the box from them, so the result is axis-aligned again.
 */
#include "math/AABB.h"

#include <algorithm>
#include <cfloat>

namespace cc {

void AABB::getCorners(Vec3* dst) const
{
    if (!dst)
        return;
    dst[0].set(_min.x, _max.y, _max.z);
    dst[1].set(_min.x, _min.y, _max.z);
    dst[2].set(_max.x, _min.y, _max.z);
    dst[3].set(_max.x, _max.y, _max.z);
    dst[4].set(_max.x, _max.y, _min.z);
    dst[5].set(_max.x, _min.y, _min.z);
    dst[6].set(_min.x, _min.y, _min.z);
    dst[7].set(_min.x, _max.y, _min.z);
}

bool AABB::intersects(const AABB& other) const
{
    // Touching boxes intersect. Emptiness needs its own test: an x range inverted to 1..0 would
    // still pass the comparisons against 0..2.
    return !isEmpty() && !other.isEmpty() && _min.x <= other._max.x && _max.x >= other._min.x &&
           _min.y <= other._max.y && _max.y >= other._min.y && _min.z <= other._max.z && _max.z >= other._min.z;
}

bool AABB::containPoint(const Vec3& p) const
{
    return p.x >= _min.x && p.x <= _max.x && p.y >= _min.y && p.y <= _max.y && p.z >= _min.z && p.z <= _max.z;
}

void AABB::merge(const AABB& other)
{
    _min.set(std::min(_min.x, other._min.x), std::min(_min.y, other._min.y), std::min(_min.z, other._min.z));
    _max.set(std::max(_max.x, other._max.x), std::max(_max.y, other._max.y), std::max(_max.z, other._max.z));
}

void AABB::set(const Vec3& min, const Vec3& max)
{
    _min = min;
    _max = max;
}

void AABB::reset()
{
    _min.set(FLT_MAX, FLT_MAX, FLT_MAX);
    _max.set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

bool AABB::isEmpty() const { return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z; }

void AABB::updateMinMax(const Vec3* points, ssize_t count)
{
    for (ssize_t i = 0; points && i < count; ++i) {
        const Vec3& p = points[i];
        _min.set(std::min(_min.x, p.x), std::min(_min.y, p.y), std::min(_min.z, p.z));
        _max.set(std::max(_max.x, p.x), std::max(_max.y, p.y), std::max(_max.z, p.z));
    }
}

void AABB::transform(const Mat4& mat)
{
    // The corners of a reset box mix both extremes, so rebuilding from them would turn an empty
    // box into a huge one.
    if (isEmpty())
        return;
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners)
        mat.transformPoint(&corner);
    reset();
    updateMinMax(corners, 8);
}

} // namespace cc
