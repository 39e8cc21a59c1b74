// 2D affine transform operations and their bridge to Mat4.
#include "math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace cc {

const AffineTransform AffineTransform::IDENTITY = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

AffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return AffineTransform{a, b, c, d, tx, ty};
}

Vec2 __CCPointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    return Vec2(t.a * point.x + t.c * point.y + t.tx, t.b * point.x + t.d * point.y + t.ty);
}

// The translation is left out because a size is a difference between points. A mirroring transform
// gives a negative side: with a = -1 and c = 0, width 10 becomes -10.
Size __CCSizeApplyAffineTransform(const Size& size, const AffineTransform& t)
{
    return Size(t.a * size.width + t.c * size.height, t.b * size.width + t.d * size.height);
}

AffineTransform AffineTransformMakeIdentity()
{
    return AffineTransform::IDENTITY;
}

// Starts from the first corner rather than from zero, so a box far from the origin is not
// stretched to reach it. The corners may come in any order; width and height are still not
// negative.
static Rect boundingBox(const Vec2 (&corners)[4])
{
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    // All four corners are needed since a rotation can make any of them an extreme. A quarter turn
    // (a 0, b 1, c -1, d 0) takes the rectangle at (0, 0) of size 2 by 1 to the one at (-1, 0) of
    // size 1 by 2.
    const Vec2 corners[4] = {
        PointApplyAffineTransform(Vec2(left, top), t),
        PointApplyAffineTransform(Vec2(right, top), t),
        PointApplyAffineTransform(Vec2(left, bottom), t),
        PointApplyAffineTransform(Vec2(right, bottom), t),
    };
    return boundingBox(corners);
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform)
{
    Vec3 p(point.x, point.y, 0.0f);
    transform.transformPoint(&p);
    return Vec2(p.x, p.y);
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform)
{
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    const Vec2 corners[4] = {
        PointApplyTransform(Vec2(left, top), transform),
        PointApplyTransform(Vec2(right, top), transform),
        PointApplyTransform(Vec2(left, bottom), transform),
        PointApplyTransform(Vec2(right, bottom), transform),
    };
    return boundingBox(corners);
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The move is made before t, so it is measured along t's own axes: with a = 2, c = 0 and tx =
    // 10, moving by 3 gives 10 + 2 * 3 = 16.
    return {t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle)
{
    float s = std::sin(angle);
    float c = std::cos(angle);
    // The turn, in radians, is also made before t, so tx and ty stay as they are. From the
    // identity, a quarter turn gives about a 0, b 1, c -1, d 0.
    return {t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s, t.tx, t.ty};
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy)
{
    return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // Order matters for the translation: a move by 3 followed by a scale of 2 gives tx = 6, while
    // the scale followed by the move gives tx = 3.
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2)
{
    // Exact comparison without a tolerance, so transforms that differ by rounding alone are
    // unequal.
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    float det = t.a * t.d - t.b * t.c;
    if (det == 0.0f)
        return t;
    float inv = 1.0f / det;
    // Undoes the translation as well: for a scale of 2 with tx = 6 the determinant is 4, the new a
    // is 0.5 and the new tx is -12 / 4 = -3, so 1 goes to 8 and back to 1.
    return {t.d * inv, -t.b * inv, -t.c * inv, t.a * inv,
            (t.c * t.ty - t.d * t.tx) * inv, (t.b * t.tx - t.a * t.ty) * inv};
}

Mat4 TransformConcat(const Mat4& t1, const Mat4& t2)
{
    return t1 * t2;
}

void CGAffineToGL(const AffineTransform& t, float* m)
{
    // Every one of the 16 floats is written, so m may start uninitialised. The z row and column
    // are those of the identity, which leaves z unchanged.
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    m[10] = m[15] = 1.0f;
    m[0] = t.a;
    m[4] = t.c;
    m[12] = t.tx;
    m[1] = t.b;
    m[5] = t.d;
    m[13] = t.ty;
}

void GLToCGAffine(const float* m, AffineTransform* t)
{
    // Reads the six x and y elements alone; whatever the matrix does with z or w is lost.
    t->a = m[0];
    t->c = m[4];
    t->tx = m[12];
    t->b = m[1];
    t->d = m[5];
    t->ty = m[13];
}

} // namespace cc
