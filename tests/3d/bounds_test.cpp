// Box and ray math of the 3D values: hand-computed boxes, corners, overlaps
// and hits.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/OBB.h"
#include "3d/Ray.h"
#include "math/AABB.h"

using cc::AABB;
using cc::Mat4;
using cc::OBB;
using cc::Ray;
using cc::Vec3;

namespace {

// Compares each component within 1e-4, which leaves room for float rounding in the rotations;
// `what` labels a failure.
void expectNear(const Vec3& actual, const Vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(Bounds, AxisAlignedBoxes)
{
    AABB box;
    EXPECT_TRUE(box.isEmpty());
    const Vec3 points[] = {{1, 2, 3}, {-1, 0, 5}, {0, 4, 4}};
    // Each bound is taken per component, so the corners need not be given points: the minimum has
    // x and y from the second point and z from the first.
    box.updateMinMax(points, 3);
    expectNear(box._min, Vec3(-1, 0, 3), "min");
    expectNear(box._max, Vec3(1, 4, 5), "max");
    // The count is 5 on purpose: the null pointer alone must stop the update.
    box.updateMinMax(nullptr, 5);
    expectNear(box._max, Vec3(1, 4, 5), "null points change nothing");

    // The centre was (0, 2, 4), halfway between the bounds above, so only x moves.
    Mat4 move;
    Mat4::createTranslation(10, 0, 0, &move);
    box.transform(move);
    expectNear(box.getCenter(), Vec3(10, 2, 4), "moved");
    // A quarter turn about y takes (x, y, z) to (z, y, -x). The slab's x range 0 to 2 becomes z
    // from -2 to 0, and its z range 0 to 1 becomes x.
    Mat4 turn;
    Mat4::createRotationY(static_cast<float>(M_PI / 2), &turn);
    AABB slab(Vec3(0, 0, 0), Vec3(2, 1, 1));
    slab.transform(turn);
    expectNear(slab._min, Vec3(0, 0, -2), "quarter turn about y: min");
    expectNear(slab._max, Vec3(1, 1, 0), "quarter turn about y: max");

    // Boxes that share just a corner count as meeting; a gap of 0.1 along one axis is enough to
    // part them.
    EXPECT_TRUE(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)).intersects(AABB(Vec3(1, 1, 1), Vec3(2, 2, 2))));
    EXPECT_FALSE(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)).intersects(AABB(Vec3(1.1f, 0, 0), Vec3(2, 1, 1))));
    EXPECT_FALSE(AABB().intersects(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)))) << "an empty box meets nothing";
}

TEST(Bounds, OrientedBoxes)
{
    OBB unit(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    Vec3 corners[8];
    unit.getCorners(corners);
    // Pins the corner order at two opposite ends: index 0 is left, top, front and index 6 has
    // every coordinate at its minimum.
    expectNear(corners[0], Vec3(-1, 1, 1), "first corner");
    expectNear(corners[6], Vec3(-1, -1, -1), "seventh corner");

    // A box turned 45 degrees about y reaches sqrt(2) along x.
    OBB turned = unit;
    Mat4 turn;
    Mat4::createRotationY(static_cast<float>(M_PI / 4), &turn);
    turned.transform(turn);
    // 1.4 lies between the unit box's reach of 1 and the turned box's 1.414, so the two answers
    // must differ.
    EXPECT_TRUE(turned.containPoint(Vec3(1.4f, 0, 0)));
    EXPECT_FALSE(unit.containPoint(Vec3(1.4f, 0, 0)));

    // Separating axes: the turned box reaches further than an aligned one.
    OBB right(AABB(Vec3(1.2f, -1, -1), Vec3(4, 1, 1)));
    // `right` begins at x = 1.2, past the unit box's face at 1 but short of the turned corner at
    // 1.41.
    EXPECT_FALSE(unit.intersects(right));
    EXPECT_TRUE(turned.intersects(right));
    // An aligned box in front of the turned one's corner (at z = 1.41).
    EXPECT_TRUE(turned.intersects(OBB(AABB(Vec3(-1, -1, 1.3f), Vec3(1, 1, 3.3f)))));
    EXPECT_FALSE(turned.intersects(OBB(AABB(Vec3(-1, -1, 1.5f), Vec3(1, 1, 3.5f)))));

    // Fitting: points along a diagonal line give an axis along it.
    const Vec3 line[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0.01f}};
    OBB fitted(line, 4);
    // An axis may point either way along the line, so the sign of the dot product is dropped.
    EXPECT_NEAR(std::fabs(fitted._xAxis.dot(Vec3(1, 1, 0).getNormalized())), 1.0f, 1e-3f);
    // Extents are half lengths: the points span about sqrt(18) = 4.24, giving 2.12.
    EXPECT_NEAR(fitted._extents.x, std::sqrt(18.0f) / 2, 1e-2f);
    EXPECT_NEAR(fitted._center.x, 1.5f, 1e-2f);
    EXPECT_NEAR(fitted._center.y, 1.5f, 1e-2f);
}

TEST(Bounds, RaysHitBoxes)
{
    // `distance` is compared only for rows that expect a hit.
    struct Case {
        const char* what;
        Vec3 origin, direction;
        bool hit;
        float distance;
    };
    // From x = -5 to the face at -1 is 4, also with direction (3, 0, 0), so distances are in world
    // units and not multiples of the given vector. The diagonal runs from (-3, -3) to (-1, -1),
    // which is sqrt(8).
    const Case cases[] = {
        {"head on", {-5, 0, 0}, {1, 0, 0}, true, 4},
        {"unnormalised direction", {-5, 0, 0}, {3, 0, 0}, true, 4},
        {"from inside", {0, 0, 0}, {0, 1, 0}, true, 0},
        {"pointing away", {-5, 0, 0}, {-1, 0, 0}, false, 0},
        {"passing by", {-5, 2, 0}, {1, 0, 0}, false, 0},
        {"diagonal", {-3, -3, 0}, {1, 1, 0}, true, std::sqrt(8.0f)},
    };
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    for (const Case& c : cases) {
        // Starts at -1 so that an unwritten distance cannot pass for the 0 expected from inside
        // the box.
        float distance = -1;
        const Ray ray(c.origin, c.direction);
        EXPECT_EQ(ray.intersects(box, &distance), c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-4f) << c.what;
        }
        // The same box in oriented form must agree on the hit, and a null distance pointer must be
        // accepted.
        EXPECT_EQ(ray.intersects(OBB(box), nullptr), c.hit) << c.what << " (oriented)";
    }
    // A turned box is hit where its corner now stands.
    OBB turned{AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1))};
    Mat4 turn;
    Mat4::createRotationY(static_cast<float>(M_PI / 4), &turn);
    turned.transform(turn);
    float distance = 0;
    EXPECT_TRUE(Ray(Vec3(-5, 0, 0), Vec3(1, 0, 0)).intersects(turned, &distance));
    // The near corner stands at x = -1.414, so the ray travels about 3.586 instead of the 4 to the
    // unturned face.
    EXPECT_NEAR(distance, 5 - std::sqrt(2.0f), 1e-4f);
}

} // namespace
