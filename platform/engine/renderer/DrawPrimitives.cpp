/*
 * Turns points, lines, rectangles, polygons, circles and curves into vertex lists and draws each
 * list with one glDrawArrays call. The shape functions choose a GL mode and build the vertices,
 * and both draw() overloads lead to the one that uploads them. One shared state holds the GL
 * objects, the current colour, the point size and a counter. Calling init() is optional: ready()
 * builds the program and buffer on the first draw that finds GL loaded, and again after free().
 */
#include "renderer/DrawPrimitives.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/MainLoop.h"
#include "base/PointArray.h"
#include "renderer/GLContextKind.h"
#include "renderer/GLStateCache.h"

namespace cc {
namespace DrawPrimitives {

namespace {

const char* const kVertexShader = R"glsl(
attribute vec2 a_position;
uniform mat4 u_mvp;
uniform float u_pointSize;
void main()
{
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
    gl_PointSize = u_pointSize;
}
)glsl";

// GLSL ES gives fragment shaders no default float precision, so u_color would not compile there
// without the precision line.
const char* const kFragmentShader = R"glsl(
#ifdef GL_ES
precision mediump float;
#endif
uniform vec4 u_color;
void main()
{
    gl_FragColor = u_color;
}
)glsl";

// Shared by the binding made before linking and the pointer set in draw(); the two must agree for
// the shader to read the positions.
constexpr GLuint kPositionAttribute = 0;

// A program of 0 means not built, which is what ready() tests; GL ignores a uniform set at
// location -1.
struct State {
    GLuint program = 0;
    GLuint buffer = 0;
    GLint mvpLocation = -1;
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
    Color4F color{1.0f, 1.0f, 1.0f, 1.0f};
    float pointSize = 1.0f;
    uint64_t drawCalls = 0;
};

State& state()
{
    static State s;
    return s;
}

// GLEW's entry points are function pointers, null until loaded, so calling through one too early
// would crash.
bool entryPointsLoaded()
{
    return glCreateShader && glCreateProgram && glGenBuffers && glUseProgram && glVertexAttribPointer;
}

GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    if (!shader)
        return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Builds once, then answers from the stored id. A failed build leaves s.program at 0, so the next
// draw tries the whole build again.
bool ready()
{
    State& s = state();
    if (s.program)
        return true;
    if (!entryPointsLoaded())
        return false;
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = (vertex && fragment) ? glCreateProgram() : 0;
    if (program) {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Takes effect only at the next link, so it has to come before glLinkProgram.
        glBindAttribLocation(program, kPositionAttribute, "a_position");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader attached to a program is only marked for deletion and lives until the program goes,
    // so both can be dropped whether or not the link worked.
    if (vertex)
        glDeleteShader(vertex);
    if (fragment)
        glDeleteShader(fragment);
    if (!program)
        return false;
    s.program = program;
    s.mvpLocation = glGetUniformLocation(program, "u_mvp");
    s.colorLocation = glGetUniformLocation(program, "u_color");
    s.pointSizeLocation = glGetUniformLocation(program, "u_pointSize");
    glGenBuffers(1, &s.buffer);
    // Desktop GL takes the point size from the shader only when asked to.
    if (GL::isDesktopGL())
        glEnable(GL_PROGRAM_POINT_SIZE);
    return true;
}

// Draws the vertices with the mode in the colour; the array buffer binding
// of the caller is restored.
void draw(GLenum mode, const Vec2* vertices, size_t count, const Color4F& color)
{
    static_assert(sizeof(Vec2) == 2 * sizeof(float), "points are uploaded as pairs of floats");
    if (!vertices || count == 0 || !ready())
        return;
    State& s = state();
    // Without a main loop the matrices are identities.
    const MainLoop* loop = MainLoop::get();
    const Mat4 mvp = loop ? loop->getProjectionMatrix(0) * loop->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW)
                          : Mat4::IDENTITY;

    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glUseProgram(s.program);
    glUniformMatrix4fv(s.mvpLocation, 1, GL_FALSE, mvp.m);
    glUniform4f(s.colorLocation, color.r, color.g, color.b, color.a);
    glUniform1f(s.pointSizeLocation, s.pointSize);
    glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
    // The vertices are copied before this returns, so callers may pass temporaries and stack
    // arrays.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vec2)), vertices, GL_STREAM_DRAW);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    // With a buffer bound, the last argument is a byte offset into it, so this must run before the
    // caller's buffer is bound again.
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    ++s.drawCalls;
}

void draw(GLenum mode, const std::vector<Vec2>& vertices, const Color4F& color)
{
    draw(mode, vertices.data(), vertices.size(), color);
}

// The cap keeps segments + 1 and segments + 2 from wrapping, and loops up to i <= segments finite:
// with the largest unsigned value such a loop would never end.
unsigned int cappedSegments(unsigned int segments) { return std::min(segments, kMaxSegments); }


// Corners go round the edge, so a loop does not cross itself and a fan fills the whole area: (0,0)
// and (4,3) give (0,0), (4,0), (4,3), (0,3).
std::vector<Vec2> rectCorners(const Vec2& origin, const Vec2& destination)
{
    return {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
}

// Gives segments + 1 points, the last back on the first up to rounding, so a line strip closes.
// Radius 10, angle 0, scales of 1 and 4 segments give the offsets (10,0), (0,10), (-10,0),
// (0,-10), (10,0). The angle is in radians and is applied before the scaling. Zero segments give
// no points, and draw() then does nothing.
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY)
{
    segments = cappedSegments(segments);
    std::vector<Vec2> points;
    if (segments == 0)
        return points;
    const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
    // One place more than the loop fills, for the centre drawCircle() may append.
    points.reserve(segments + 2);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * step;
        points.emplace_back(radius * std::cos(rads + angle) * scaleX + center.x,
                            radius * std::sin(rads + angle) * scaleY + center.y);
    }
    return points;
}

// A line strip through the curve at t = i / segments for i below segments,
// ending at the destination; `at` gives the point for t and 1 - t.
template <class At>
void drawCurve(unsigned int segments, const Vec2& destination, At at)
{
    segments = cappedSegments(segments);
    if (segments == 0)
        return;
    std::vector<Vec2> vertices;
    vertices.reserve(segments + 1);
    // With 4 segments t takes 0, 0.25, 0.5 and 0.75; the end is not computed, so the strip meets
    // the destination without rounding.
    for (unsigned int i = 0; i < segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        vertices.push_back(at(t, 1 - t));
    }
    vertices.push_back(destination);
    draw(GL_LINE_STRIP, vertices, state().color);
}

} // namespace

void init() { ready(); }

// Zeroing the ids is what makes ready() build again; colour, point size and draw count survive.
// The pointer tests allow a call when GL was never loaded.
void free()
{
    State& s = state();
    if (s.program && glDeleteProgram)
        glDeleteProgram(s.program);
    if (s.buffer && glDeleteBuffers)
        glDeleteBuffers(1, &s.buffer);
    s.program = 0;
    s.buffer = 0;
}

void drawPoint(const Vec2& point) { draw(GL_POINTS, &point, 1, state().color); }

void drawPoints(const Vec2* points, unsigned int numberOfPoints)
{
    draw(GL_POINTS, points, numberOfPoints, state().color);
}

void drawLine(const Vec2& origin, const Vec2& destination)
{
    const Vec2 vertices[2] = {origin, destination};
    draw(GL_LINES, vertices, 2, state().color);
}

void drawRect(Vec2 origin, Vec2 destination)
{
    draw(GL_LINE_LOOP, rectCorners(origin, destination), state().color);
}

void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color)
{
    draw(GL_TRIANGLE_FAN, rectCorners(origin, destination), color);
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon)
{
    draw(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numOfVertices, state().color);
}

// The fan joins every edge to the first vertex, so a concave outline may be filled beyond its
// edges.
void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, Color4F color)
{
    draw(GL_TRIANGLE_FAN, vertices, numberOfPoints, color);
}

// The centre follows the closing point, so the last line runs from the rim at the start angle to
// the centre.
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY)
{
    std::vector<Vec2> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (drawLineToCenter && !points.empty())
        points.push_back(center);
    draw(GL_LINE_STRIP, points, state().color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

// The fan starts from a rim point, which still covers the disc because it is convex. The fill
// takes the current draw colour, unlike drawSolidRect() and drawSolidPoly().
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY)
{
    draw(GL_TRIANGLE_FAN, circlePoints(center, radius, angle, segments, scaleX, scaleY), state().color);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

// The three weights add up to 1; at t = 0.5 they are 0.25, 0.5 and 0.25.
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments)
{
    drawCurve(segments, destination, [&](float t, float u) {
        const float a = u * u, b = 2.0f * u * t, c = t * t;
        return Vec2(a * origin.x + b * control.x + c * destination.x, a * origin.y + b * control.y + c * destination.y);
    });
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments)
{
    drawCurve(segments, destination, [&](float t, float u) {
        const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
        return Vec2(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                    a * origin.y + b * control1.y + c * control2.y + d * destination.y);
    });
}

void drawCatmullRom(PointArray* arrayOfControlPoints, unsigned int segments)
{
    drawCardinalSpline(arrayOfControlPoints, 0.5f, segments);
}

// Spreads the segments evenly over all spans between control points. With 5 points and 8 segments
// deltaT is 0.25; i = 3 gives dt = 0.375, so p = 1 and lt = 0.5, halfway from point 1 to point 2.
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments)
{
    segments = cappedSegments(segments);
    if (!config || config->count() == 0 || segments == 0)
        return;
    const ssize_t count = config->count();
    const float deltaT = count > 1 ? 1.0f / static_cast<float>(count - 1) : 1.0f;
    std::vector<Vec2> vertices;
    vertices.reserve(segments + 1);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        ssize_t p;
        float lt;
        if (dt >= 1.0f) {
            p = count - 1;
            lt = 1.0f;
        } else {
            p = static_cast<ssize_t>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        // The indices asked for run from -1 to count + 1, so this relies on
        // getControlPointAtIndex() to answer outside the list.
        vertices.push_back(ccCardinalSplineAt(config->getControlPointAtIndex(p - 1), config->getControlPointAtIndex(p),
                                            config->getControlPointAtIndex(p + 1),
                                            config->getControlPointAtIndex(p + 2), tension, lt));
    }
    draw(GL_LINE_STRIP, vertices, state().color);
}

void setDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    state().color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setDrawColor4F(float r, float g, float b, float a) { state().color = Color4F(r, g, b, a); }

void setPointSize(float pointSize) { state().pointSize = pointSize; }

Color4F getDrawColor() { return state().color; }
float getPointSize() { return state().pointSize; }
uint64_t getDrawCallCount() { return state().drawCalls; }

} // namespace DrawPrimitives
} // namespace cc
