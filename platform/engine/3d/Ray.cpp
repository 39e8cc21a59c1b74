/*
 * Both box tests end in one slab test, which narrows the range of t where the ray is inside the
 * box axis by axis. An oriented box is first turned into an axis-aligned one by expressing the ray
 * in its frame. Distances are true lengths because set and transform keep the direction at unit
 * length.
 */
#include "3d/Ray.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace cc {

namespace {

// Slab test of the ray origin + t * direction (t >= 0) against the box
// [low, high] on three axes given as coordinates.
bool slabs(const float origin[3], const float direction[3], const float low[3], const float high[3], float* distance)
{
    // Starting at 0 drops hits behind the origin: for a slab from 2 to 5, origin 0 and direction
    // -1, t runs from -5 to -2, and the maximum falls below 0.
    float tmin = 0.0f, tmax = FLT_MAX;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to the slab would divide by nearly zero; it can only hit when its origin
        // already lies between the two planes.
        if (std::fabs(direction[i]) < 1e-12f) {
            if (origin[i] < low[i] || origin[i] > high[i])
                return false;
            continue;
        }
        float t1 = (low[i] - origin[i]) / direction[i];
        float t2 = (high[i] - origin[i]) / direction[i];
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    // Written only on a hit; a miss leaves the caller's value untouched.
    if (distance)
        *distance = tmin;
    return true;
}

} // namespace

bool Ray::intersects(const AABB& box, float* distance) const
{
    if (box.isEmpty())
        return false;
    const float o[3] = {_origin.x, _origin.y, _origin.z}, d[3] = {_direction.x, _direction.y, _direction.z};
    const float low[3] = {box._min.x, box._min.y, box._min.z}, high[3] = {box._max.x, box._max.y, box._max.z};
    return slabs(o, d, low, high, distance);
}

bool Ray::intersects(const OBB& box, float* distance) const
{
    // In the box's frame the box is axis-aligned around the origin.
    const Vec3 rel = _origin - box._center;
    const float o[3] = {rel.dot(box._xAxis), rel.dot(box._yAxis), rel.dot(box._zAxis)};
    const float d[3] = {_direction.dot(box._xAxis), _direction.dot(box._yAxis), _direction.dot(box._zAxis)};
    const float high[3] = {box._extents.x, box._extents.y, box._extents.z};
    const float low[3] = {-high[0], -high[1], -high[2]};
    return slabs(o, d, low, high, distance);
}

void Ray::set(const Vec3& origin, const Vec3& direction)
{
    _origin = origin;
    _direction = direction;
    if (_direction.lengthSquared() > 0)
        _direction.normalize();
}

void Ray::transform(const Mat4& mat)
{
    mat.transformPoint(&_origin);
    mat.transformVector(&_direction);
    // Renormalised after scaling, so later distances are in units of the new space.
    if (_direction.lengthSquared() > 0)
        _direction.normalize();
}

} // namespace cc
