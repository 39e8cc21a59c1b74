// The immediate drawing functions and the control-point list without a GL
// context: nothing is drawn and nothing fails; the draw colour and point
// size are kept. (Drawing on the real context is tested from Lua in
// tests/gl.)
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "base/PointArray.h"
#include "base/Ref.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/GLStateCache.h"

using namespace cc;

// Fills a PointArray and reads it back at indices inside and outside its range, then sends good
// and null arguments through a run of DrawPrimitives functions and reads the draw-call counter.
// The second test ends by setting the draw colour and point size and reading them back. Lists from
// PointArray::create are not released by hand; clearing the current autorelease pool is the last
// step of both tests.
TEST(PointArray, KeepsPointsInOrderAndClampsReads)
{
    // A negative capacity still gives a usable, empty list. With no point to clamp to, reading
    // index 3 gives (0, 0).
    PointArray* empty = PointArray::create(-5);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0);
    EXPECT_EQ(empty->getControlPointAtIndex(3), Vec2(0, 0));

    PointArray* points = PointArray::create(2);
    points->addControlPoint(Vec2(1, 2));
    points->addControlPoint(Vec2(3, 4));
    points->addControlPoint(Vec2(5, 6)); // beyond the capacity: still kept
    EXPECT_EQ(points->count(), 3);
    // Reads clamp to 0..count-1: with three points, -1 reads index 0 and 99 reads index 2.
    EXPECT_EQ(points->getControlPointAtIndex(-1), Vec2(1, 2));
    EXPECT_EQ(points->getControlPointAtIndex(1), Vec2(3, 4));
    EXPECT_EQ(points->getControlPointAtIndex(99), Vec2(5, 6));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(DrawPrimitives, WithoutAContextNothingIsDrawn)
{
    // GLEW's entry points are function pointers, null until they are loaded. The check must come
    // before the draws, which would otherwise reach real GL functions.
    if (glCreateShader)
        GTEST_SKIP() << "an earlier test of this process loaded the GL entry points";
    const Vec2 points[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10)};
    PointArray* spline = PointArray::create(3);
    for (const Vec2& p : points)
        spline->addControlPoint(p);

    DrawPrimitives::drawPoint(points[0]);
    DrawPrimitives::drawPoints(points, 3);
    DrawPrimitives::drawPoints(nullptr, 3);
    DrawPrimitives::drawLine(points[0], points[1]);
    DrawPrimitives::drawRect(points[0], points[1]);
    DrawPrimitives::drawSolidRect(points[0], points[1], Color4F(1, 0, 0, 1));
    DrawPrimitives::drawPoly(points, 3, true);
    DrawPrimitives::drawSolidPoly(points, 3, Color4F(1, 0, 0, 1));
    // The segment count is the largest 32-bit unsigned value, so adding one vertex to it in 32
    // bits would wrap to 0.
    DrawPrimitives::drawCircle(points[0], 5, 0, 4294967295u, true, 1, 1);
    DrawPrimitives::drawSolidCircle(points[0], 5, 0, 16);
    DrawPrimitives::drawQuadBezier(points[0], points[1], points[2], 8);
    DrawPrimitives::drawCubicBezier(points[0], points[1], points[2], points[0], 8);
    DrawPrimitives::drawCatmullRom(spline, 8);
    DrawPrimitives::drawCardinalSpline(nullptr, 0.5f, 8);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_EQ(DrawPrimitives::getDrawCallCount(), 0u);

    // Bytes become floats by division by 255: 51 gives 0.2 and 102 gives 0.4.
    DrawPrimitives::setDrawColor4B(255, 51, 0, 102);
    const Color4F color = DrawPrimitives::getDrawColor();
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 0.2f);
    EXPECT_FLOAT_EQ(color.b, 0.0f);
    EXPECT_FLOAT_EQ(color.a, 0.4f);
    DrawPrimitives::setPointSize(4.5f);
    EXPECT_FLOAT_EQ(DrawPrimitives::getPointSize(), 4.5f);
    PoolManager::getInstance()->getCurrentPool()->clear();
}
