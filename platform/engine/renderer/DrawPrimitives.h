// Immediate drawing of points, lines, polygons, circles and curves in the
// current GL context. Real: every function draws at once with a small shader
// program of its own (position, one colour, point size), through the
// director's projection times its model-view matrix; vertices go through a
// buffer object of its own, so no array pointer into freed memory is left
// behind. Without a GL context nothing is drawn.
#pragma once

#include <cstdint>

#include "base/Types.h"
#include "math/Vec2.h"

namespace cc {

class PointArray;

namespace DrawPrimitives {

// Curves and circles take at most this many segments; more are clamped.
constexpr unsigned int kMaxSegments = 1u << 16;

// Makes the shader program and buffer (done on first draw as well).
void init();
// Drops them; the next draw makes them again.
void free();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(Vec2 origin, Vec2 destination);
void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon);
void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, Color4F color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
void drawCatmullRom(PointArray* arrayOfControlPoints, unsigned int segments);
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);

void setDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
void setDrawColor4F(float r, float g, float b, float a);
void setPointSize(float pointSize);

// The colour and point size the next outline or point drawing uses.
Color4F getDrawColor();
float getPointSize();
// Draw calls made since the start (0 when nothing could be drawn).
uint64_t getDrawCallCount();

} // namespace DrawPrimitives
} // namespace cc
