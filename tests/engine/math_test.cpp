// Matrix, rectangle and affine-transform math against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>

#include "math/Math.h"

using namespace cc;

namespace {

// The tolerance is absolute. Float spacing near 34, the largest coordinate passed to expectVec3,
// is already about 4e-6, so much larger values would fail on rounding alone.
constexpr float kEps = 1e-5f;

void expectVec3(const Vec3& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, kEps);
    EXPECT_NEAR(actual.y, y, kEps);
    EXPECT_NEAR(actual.z, z, kEps);
}

void expectMatNear(const Mat4& a, const Mat4& b)
{
    // The index follows column-major storage, so a failing element i lies in row i % 4 and column
    // i / 4, both counted from zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], kEps) << "element " << i;
}

// T(tx, ty, tz) * R(axis z, angle) * S(sx, sy, sz)
Mat4 trs(const Vec3& t, float angle, const Vec3& s)
{
    Mat4 translation, rotation, scale;
    Mat4::createTranslation(t, &translation);
    Mat4::createRotationZ(angle, &rotation);
    Mat4::createScale(s, &scale);
    // The rightmost factor acts on a point first: scale, then rotation, then translation.
    return translation * rotation * scale;
}

} // namespace

TEST(Mat4, StorageIsColumnMajorAndMultiplyIsRowTimesColumn)
{
    // The constructor takes its values row by row while m stores them column by column, so the 5
    // that starts the second row lands in m[1].
    Mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 b(2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(a.m[1], 5.0f); // row 2, column 1
    EXPECT_EQ(a.m[12], 4.0f); // row 1, column 4

    // First row as an example: 1*2 = 2, 2*3 = 6, 3*1 = 3 and 1*1 + 4*1 = 5.
    Mat4 expected(2, 6, 3, 5, 10, 18, 7, 13, 18, 30, 11, 21, 26, 42, 15, 29);
    EXPECT_EQ(a * b, expected);
    Mat4 inPlace = a;
    inPlace.multiply(b);
    EXPECT_EQ(inPlace, expected);
    // The order of the factors matters: the first element of b * a is 2*1 + 1*13 = 15, not 2.
    EXPECT_NE(b * a, expected);
}

TEST(Mat4, TransformPointAppliesTranslationVectorDoesNot)
{
    Mat4 m = trs(Vec3(10, 20, 30), 0.0f, Vec3(2, 3, 4));
    Vec3 p(1, 1, 1);
    m.transformPoint(&p);
    expectVec3(p, 12, 23, 34);

    Vec3 v;
    // A Vec3 is treated as a direction with w = 0, so only the scale shows in the result.
    m.transformVector(Vec3(1, 1, 1), &v);
    expectVec3(v, 2, 3, 4);

    Vec4 h;
    // The translation is weighted by w: x = 2*1 + 10*0.5 = 7, and w itself passes through
    // unchanged.
    m.transformVector(Vec4(1, 1, 1, 0.5f), &h);
    EXPECT_NEAR(h.x, 7.0f, kEps);
    EXPECT_NEAR(h.y, 13.0f, kEps);
    EXPECT_NEAR(h.z, 19.0f, kEps);
    EXPECT_NEAR(h.w, 0.5f, kEps);

    Mat4 r;
    // The axis has length 2 on purpose: the result must still equal the plain z rotation, so the
    // axis length may not leak into the matrix.
    Mat4::createRotation(Vec3(0, 0, 2), MATH_PI / 2, &r);
    expectVec3(r * Vec3(1, 0, 0), 0, 1, 0);
    Mat4 rz;
    Mat4::createRotationZ(MATH_PI / 2, &rz);
    expectMatNear(r, rz);

    Mat4 translated = Mat4::IDENTITY;
    // Each call multiplies on the right, so the later scale acts first: (1, 0, 0) -> (2, 0, 0) ->
    // (3, 2, 3). The opposite order would give (4, 4, 6).
    translated.translate(1, 2, 3);
    translated.scale(2);
    Vec3 q(1, 0, 0);
    translated.transformPoint(&q);
    expectVec3(q, 3, 2, 3);
}

TEST(Mat4, InverseUndoesTheTransformAndRefusesSingularMatrices)
{
    // (1, 0, 0) -> scale (2, 0, 0) -> rotate (0, 2, 0) -> translate (1, 4, 3)
    Mat4 m = trs(Vec3(1, 2, 3), MATH_PI / 2, Vec3(2, 2, 2));
    Vec3 p(1, 0, 0);
    m.transformPoint(&p);
    expectVec3(p, 1, 4, 3);

    Mat4 inv = m.getInversed();
    Vec3 back(1, 4, 3);
    inv.transformPoint(&back);
    expectVec3(back, 1, 0, 0);
    expectMatNear(m * inv, Mat4::IDENTITY);
    // The determinant is the product of the scales, 2*2*2; rotation and translation do not change
    // it.
    EXPECT_NEAR(m.determinant(), 8.0f, kEps);

    // Every element of a dense, projective matrix takes part in the inverse.
    Mat4 dense(2, 1, 0, 3, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 2, 5);
    // getInversed() hands back an unchanged copy when no inverse exists, so this rules out that
    // case before the products are checked.
    ASSERT_TRUE(dense.getInversed() != dense);
    expectMatNear(dense * dense.getInversed(), Mat4::IDENTITY);
    expectMatNear(dense.getInversed() * dense, Mat4::IDENTITY);
    EXPECT_NEAR(dense.determinant(), dense.getTransposed().determinant(), kEps);

    Mat4 singular;
    Mat4::createScale(1, 0, 1, &singular);
    Mat4 copy = singular;
    // On failure inverse() returns false and leaves the matrix as it was. getInversed() has no
    // status to return, so its caller has to compare or check the determinant.
    EXPECT_FALSE(singular.inverse());
    EXPECT_EQ(singular, copy);
    EXPECT_EQ(copy.getInversed(), copy);
}

TEST(Mat4, DecomposeRecoversScaleRotationTranslation)
{
    Mat4 m = trs(Vec3(5, -6, 7), MATH_PI / 2, Vec3(2, 3, 4));
    Vec3 scale, translation;
    Quaternion rotation;
    ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
    expectVec3(scale, 2, 3, 4);
    expectVec3(translation, 5, -6, 7);
    const float half = std::sqrt(0.5f);
    // A quaternion and its negation describe the same rotation, so only magnitudes are compared. A
    // 90 degree turn has sine and cosine of 45 degrees, both sqrt(0.5).
    EXPECT_NEAR(std::fabs(rotation.z), half, kEps);
    EXPECT_NEAR(std::fabs(rotation.w), half, kEps);
    EXPECT_NEAR(rotation.x, 0.0f, kEps);
    EXPECT_NEAR(rotation.y, 0.0f, kEps);

    // A mirror decomposes into a proper rotation and a negative z scale that
    // recompose to the original.
    Mat4 mirror;
    // Negating one axis gives determinant -1, which no rotation can have. Here a half turn about y
    // combined with scale (1, 1, -1) yields the same matrix.
    Mat4::createScale(-1, 1, 1, &mirror);
    mirror.m[12] = 3;
    ASSERT_TRUE(mirror.decompose(&scale, &rotation, &translation));
    EXPECT_LT(scale.z, 0.0f);
    Mat4 t, r, s;
    Mat4::createTranslation(translation, &t);
    Mat4::createRotation(rotation, &r);
    Mat4::createScale(scale, &s);
    expectMatNear(t * r * s, mirror);

    Mat4 flat;
    Mat4::createScale(1, 0, 1, &flat);
    // The y axis has length zero, so no rotation can be recovered from it. The outputs that are
    // not wanted are passed as null.
    EXPECT_FALSE(flat.decompose(nullptr, &rotation, nullptr));
}

TEST(Rect, ContainmentAndIntersectionIncludeEdges)
{
    const Rect r(10, 20, 30, 40); // x 10..40, y 20..60
    struct PointCase { Vec2 p; bool inside; };
    const PointCase points[] = {
        {{10, 20}, true}, {{40, 60}, true}, {{25, 40}, true}, {{40, 20}, true},
        {{9.99f, 30}, false}, {{40.01f, 30}, false}, {{20, 60.01f}, false}, {{20, 19.99f}, false},
    };
    for (const auto& c : points)
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;

    struct RectCase { Rect other; bool intersects; };
    // The last case ends at x 9.99 and y 19.99, just short of the corner (10, 20).
    const RectCase rects[] = {
        {{40, 60, 5, 5}, true},   // corner touch
        {{0, 20, 10, 10}, true},  // left edge touch
        {{15, 25, 1, 1}, true},   // contained
        {{0, 0, 100, 100}, true}, // containing
        {{40.01f, 20, 5, 5}, false},
        {{10, 60.01f, 5, 5}, false},
        {{-5, 0, 14.99f, 19.99f}, false},
    };
    for (const auto& c : rects) {
        EXPECT_EQ(r.intersectsRect(c.other), c.intersects) << c.other.origin.x << "," << c.other.origin.y;
        // Swapping the two rectangles must not change the answer.
        EXPECT_EQ(c.other.intersectsRect(r), c.intersects);
    }

    // The centre is exactly 5 from the right edge at x 40, so touching counts as intersecting.
    EXPECT_TRUE(r.intersectsCircle(Vec2(45, 40), 5));
    EXPECT_FALSE(r.intersectsCircle(Vec2(45, 65), 5)); // corner is sqrt(50) away
}

TEST(Rect, UnionSpansBothAndReadsNegativeSizes)
{
    // The union covers x 0..7 and y -3..1, hence size 7 by 4.
    EXPECT_EQ(Rect(0, 0, 1, 1).unionWithRect(Rect(5, -3, 2, 2)), Rect(0, -3, 7, 4));
    // Negative size: the rectangle spans 10..4 in x.
    EXPECT_EQ(Rect(10, 0, -6, 2).unionWithRect(Rect(0, 0, 1, 1)), Rect(0, 0, 10, 2));
    // The zero rectangle still contributes the origin.
    EXPECT_EQ(Rect(5, 5, 1, 1).unionWithRect(Rect::ZERO), Rect(0, 0, 6, 6));
    // merge() changes the rectangle in place: 1..2 and 3..4 become 1..4 on both axes, including
    // the gap between them.
    Rect merged(1, 1, 1, 1);
    merged.merge(Rect(3, 3, 1, 1));
    EXPECT_EQ(merged, Rect(1, 1, 3, 3));
    EXPECT_FLOAT_EQ(merged.getMidX(), 2.5f);
    EXPECT_FLOAT_EQ(merged.getMaxY(), 4.0f);
}

TEST(AffineTransform, ConcatAppliesFirstThenSecondAndInvertUndoes)
{
    AffineTransform translate = AffineTransformMake(1, 0, 0, 1, 10, 0);
    AffineTransform scale = AffineTransformMake(2, 0, 0, 3, 0, 0);
    // Translate then scale: (1, 1) -> (11, 1) -> (22, 3).
    Vec2 p = PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(translate, scale));
    EXPECT_FLOAT_EQ(p.x, 22);
    EXPECT_FLOAT_EQ(p.y, 3);
    // Scale then translate: (1, 1) -> (2, 3) -> (12, 3).
    p = PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(scale, translate));
    EXPECT_FLOAT_EQ(p.x, 12);

    // Translation, uneven scale and rotation are combined so that none of the six fields is
    // trivial when inverted.
    AffineTransform t = AffineTransformRotate(AffineTransformConcat(translate, scale), 0.7f);
    AffineTransform round = AffineTransformConcat(t, AffineTransformInvert(t));
    EXPECT_NEAR(round.a, 1, kEps);
    EXPECT_NEAR(round.b, 0, kEps);
    EXPECT_NEAR(round.c, 0, kEps);
    EXPECT_NEAR(round.d, 1, kEps);
    // The translation gets a wider tolerance because terms as large as 20 (10 scaled by 2) have to
    // cancel.
    EXPECT_NEAR(round.tx, 0, 1e-4f);
    EXPECT_NEAR(round.ty, 0, 1e-4f);

    // The determinant is 1*4 - 2*2 = 0. Inverting returns the input itself, so callers get no
    // separate failure signal.
    AffineTransform singular = AffineTransformMake(1, 2, 2, 4, 5, 6);
    EXPECT_TRUE(AffineTransformEqualToTransform(AffineTransformInvert(singular), singular));

    Size s = SizeApplyAffineTransform(Size(2, 5), scale);
    EXPECT_EQ(s, Size(4, 15));

    // A quarter turn maps the rectangle (0, 0, 4, 2) onto x -2..0, y 0..4.
    AffineTransform quarter = AffineTransformMake(0, 1, -1, 0, 0, 0);
    // The result is the box around the transformed corners (0, 0), (0, 4), (-2, 0) and (-2, 4), so
    // its origin is their minimum and not the image of the old origin.
    Rect box = RectApplyAffineTransform(Rect(0, 0, 4, 2), quarter);
    EXPECT_NEAR(box.origin.x, -2, kEps);
    EXPECT_NEAR(box.origin.y, 0, kEps);
    EXPECT_NEAR(box.size.width, 2, kEps);
    EXPECT_NEAR(box.size.height, 4, kEps);

    float gl[16];
    CGAffineToGL(t, gl);
    // The same point goes through the 4x4 matrix and the affine form. Because t is rotated with
    // uneven scale, its b and c differ, and swapping them in the array would show.
    Vec2 viaMat = PointApplyTransform(Vec2(3, -1), Mat4(gl));
    Vec2 viaAffine = PointApplyAffineTransform(Vec2(3, -1), t);
    EXPECT_NEAR(viaMat.x, viaAffine.x, kEps);
    EXPECT_NEAR(viaMat.y, viaAffine.y, kEps);
}

TEST(Vec2, NormalizeRotateAndAngles)
{
    Vec2 zero;
    // A zero vector has no direction, so it must stay zero and not turn into NaN from a division
    // by its length.
    zero.normalize();
    EXPECT_EQ(zero, Vec2::ZERO);
    EXPECT_FLOAT_EQ(Vec2(3, 4).getNormalized().length(), 1.0f);
    EXPECT_FLOAT_EQ(Vec2(1, 2).distance(Vec2(4, 6)), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(1, 0).cross(Vec2(0, 1)), 1.0f);

    Vec2 p(2, 1);
    p.rotate(Vec2(1, 1), MATH_PI / 2); // about (1, 1): (1, 0) offset becomes (0, 1)
    EXPECT_TRUE(p.fuzzyEquals(Vec2(1, 2), kEps));
    // The angle is signed, measured from this vector to the argument, so a clockwise quarter turn
    // is negative.
    EXPECT_NEAR(Vec2(1, 0).getAngle(Vec2(0, -1)), -MATH_PI / 2, kEps);
    // The variance applies to each component: both differ by 0.05 here, while 0.2 in x alone fails
    // below.
    EXPECT_TRUE(Vec2(1, 1).fuzzyEquals(Vec2(1.05f, 0.95f), 0.1f));
    EXPECT_FALSE(Vec2(1, 1).fuzzyEquals(Vec2(1.2f, 1), 0.1f));

    Quaternion q(Vec3(0, 0, 1), MATH_PI / 2);
    expectVec3(q * Vec3(1, 0, 0), 0, 1, 0);
}
