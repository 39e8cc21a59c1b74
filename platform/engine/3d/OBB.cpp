/*
 * Builds boxes from an axis-aligned box or a point cloud and answers containment and overlap by
 * projecting onto axes. The point fit takes its directions from the covariance matrix, then
 * measures the points along them to get centre and half extents. Containment and the point fit
 * read a dot product with an axis as a distance, so the axes must have unit length; set stores
 * what it is given, while transform rescales them.
 */
#include "3d/OBB.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace cc {

namespace {

// Eigenvectors of the symmetric matrix `a` (Jacobi rotations), as columns of `v`.
void eigenvectors(float a[3][3], float v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1.0f : 0.0f;
    // Each rotation zeroes one off-diagonal pair but can disturb the others, so sweeps repeat
    // until all are negligible, 32 at most. The matrix is overwritten: its diagonal ends up
    // holding the eigenvalues, in the same order as the columns of v.
    for (int sweep = 0; sweep < 32; ++sweep) {
        const float off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (off < 1e-9f)
            return;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (std::fabs(a[p][q]) < 1e-12f)
                    continue;
                const float theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                // The smaller root for the tangent, so the rotation stays within 45 degrees. With
                // diagonal 2, 2 and off-diagonal 1, theta is 0, t is 1, and the diagonal becomes 1
                // and 3.
                const float t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const float c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const float akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                // The rows turn after the columns, on values the columns already changed; both
                // halves are needed to keep the matrix symmetric.
                for (int k = 0; k < 3; ++k) {
                    const float apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // Gathers the rotations, so the columns of v end as the directions in the original
                // frame.
                for (int k = 0; k < 3; ++k) {
                    const float vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
}

// The interval of the box's corners projected on `axis`.
void project(const Vec3* corners, const Vec3& axis, float* low, float* high)
{
    *low = FLT_MAX;
    *high = -FLT_MAX;
    for (int i = 0; i < 8; ++i) {
        const float d = corners[i].dot(axis);
        *low = std::min(*low, d);
        *high = std::max(*high, d);
    }
}

} // namespace

OBB::OBB(const AABB& box)
{
    reset();
    if (box.isEmpty())
        return;
    _center = box.getCenter();
    _extents = (box._max - box._min) * 0.5f;
}

OBB::OBB(const Vec3* points, int count)
{
    // Null or missing points leave this zero-size box at the origin with the world axes.
    reset();
    if (!points || count <= 0)
        return;
    Vec3 mean;
    for (int i = 0; i < count; ++i)
        mean += points[i];
    mean /= static_cast<float>(count);
    float cov[3][3] = {};
    for (int i = 0; i < count; ++i) {
        const Vec3 d = points[i] - mean;
        const float c[3] = {d.x, d.y, d.z};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                cov[r][k] += c[r] * c[k] / count;
    }
    float v[3][3];
    eigenvectors(cov, v);
    // The axes by decreasing spread: x along the points' main direction.
    int order[3] = {0, 1, 2};
    // Reads the spreads that eigenvectors left on the diagonal, so it must run after that call.
    std::sort(order, order + 3, [&](int a, int b) { return cov[a][a] > cov[b][b]; });
    Vec3 axes[3];
    for (int k = 0; k < 3; ++k)
        axes[k] = Vec3(v[0][order[k]], v[1][order[k]], v[2][order[k]]).getNormalized();
    // A right-handed frame.
    axes[2] = Vec3::cross(axes[0], axes[1]).getNormalized();
    // Measured from the world origin, not from the mean: the middle of the range is the centre,
    // and the mean would be off for unevenly spread points. A range of 2 to 6 gives middle 4 and
    // half extent 2.
    Vec3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int i = 0; i < count; ++i) {
        const float d[3] = {points[i].dot(axes[0]), points[i].dot(axes[1]), points[i].dot(axes[2])};
        low.set(std::min(low.x, d[0]), std::min(low.y, d[1]), std::min(low.z, d[2]));
        high.set(std::max(high.x, d[0]), std::max(high.y, d[1]), std::max(high.z, d[2]));
    }
    const Vec3 mid = (low + high) * 0.5f;
    // The middle is in box coordinates; summing along the axes brings it back to world space.
    _center = axes[0] * mid.x + axes[1] * mid.y + axes[2] * mid.z;
    _xAxis = axes[0];
    _yAxis = axes[1];
    _zAxis = axes[2];
    _extents = (high - low) * 0.5f;
}

bool OBB::containPoint(const Vec3& point) const
{
    const Vec3 d = point - _center;
    // Points exactly on a face count as inside.
    return std::fabs(d.dot(_xAxis)) <= _extents.x && std::fabs(d.dot(_yAxis)) <= _extents.y &&
           std::fabs(d.dot(_zAxis)) <= _extents.z;
}

void OBB::set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents)
{
    _center = center;
    _xAxis = xAxis;
    _yAxis = yAxis;
    _zAxis = zAxis;
    _extents = extents;
}

void OBB::reset()
{
    _center.set(0, 0, 0);
    _xAxis.set(1, 0, 0);
    _yAxis.set(0, 1, 0);
    _zAxis.set(0, 0, 1);
    _extents.set(0, 0, 0);
}

void OBB::getCorners(Vec3* dst) const
{
    if (!dst)
        return;
    const Vec3 ex = _xAxis * _extents.x, ey = _yAxis * _extents.y, ez = _zAxis * _extents.z;
    // The first four corners lie on the positive z side, the last four on the negative; dst needs
    // room for eight.
    dst[0] = _center - ex + ey + ez;
    dst[1] = _center - ex - ey + ez;
    dst[2] = _center + ex - ey + ez;
    dst[3] = _center + ex + ey + ez;
    dst[4] = _center + ex + ey - ez;
    dst[5] = _center + ex - ey - ez;
    dst[6] = _center - ex - ey - ez;
    dst[7] = _center - ex + ey - ez;
}

bool OBB::intersects(const OBB& other) const
{
    Vec3 mine[8], theirs[8];
    getCorners(mine);
    other.getCorners(theirs);
    const Vec3 a[3] = {_xAxis, _yAxis, _zAxis}, b[3] = {other._xAxis, other._yAxis, other._zAxis};
    // Three face directions from each box and up to nine edge cross products make 15.
    Vec3 axes[15];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        axes[count++] = a[i];
        axes[count++] = b[i];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Vec3 c = Vec3::cross(a[i], b[j]);
            if (c.lengthSquared() > 1e-10f)  // parallel edges add no axis
                axes[count++] = c;
        }
    // The cross products need no normalising, since their length stretches both intervals alike.
    for (int i = 0; i < count; ++i) {
        float lowA, highA, lowB, highB;
        project(mine, axes[i], &lowA, &highA);
        project(theirs, axes[i], &lowB, &highB);
        // One axis with a gap proves the boxes apart. The comparison is strict, so touching boxes
        // intersect.
        if (highA < lowB || highB < lowA)
            return false;
    }
    return true;
}

void OBB::transform(const Mat4& mat)
{
    mat.transformPoint(&_center);
    Vec3* axes[3] = {&_xAxis, &_yAxis, &_zAxis};
    float* extents[3] = {&_extents.x, &_extents.y, &_extents.z};
    for (int i = 0; i < 3; ++i) {
        mat.transformVector(axes[i]);
        // The stretch moves from the axis into the extent: an axis scaled by 2 with extent 3
        // becomes a unit axis with extent 6. An axis flattened to zero gets extent 0 and skips the
        // division.
        const float length = axes[i]->length();
        *extents[i] *= length;
        if (length > 0)
            *axes[i] /= length;
    }
}

} // namespace cc
