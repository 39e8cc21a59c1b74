/*
 * Records shapes as a list of primitives and turns them into coloured vertices when the node is
 * drawn. The shape methods work out their points and hand them to add, which appends to
 * _primitives; the list stays from one draw to the next until clear empties it. Each draw
 * tessellates the whole list again, fills becoming triangles and outlines becoming separate line
 * pairs, and queues up to two commands, triangles first. Shapes keep their order within each
 * group, but not between fills and outlines.
 */
#include "2d/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "base/PointArray.h"
#include "renderer/Renderer.h"

namespace cc {

namespace {

// Copies the points, so the caller's array need not outlive the call. A null pointer gives an
// empty list whatever the count.
std::vector<Vec2> listOf(const Vec2* points, size_t count)
{
    return points ? std::vector<Vec2>(points, points + count) : std::vector<Vec2>();
}


// Vertices of primitives in a colour, premultiplied as the default blend
// function expects.
class Tessellation {
public:
    // Three vertices for each triangle, two for each entry in lines; nothing is shared between
    // neighbours.
    std::vector<V3F_C4B_T2F> triangles;
    std::vector<V3F_C4B_T2F> lines;

    // Applies to vertices added afterwards, since each vertex stores its own copy of the colour.
    // Red 1 with alpha 0.5 is stored as red 0.5, alpha 0.5, before conversion to bytes.
    void setColor(const Color4F& color)
    {
        _color = Color4B(colorChannelToByte(color.r * color.a), colorChannelToByte(color.g * color.a),
                         colorChannelToByte(color.b * color.a), colorChannelToByte(color.a));
    }
    void triangle(const Vec2& a, const Vec2& b, const Vec2& c)
    {
        for (const Vec2* p : {&a, &b, &c})
            triangles.push_back(vertex(*p));
    }
    // A fan from the first point.
    void fan(const std::vector<Vec2>& points)
    {
        // n points give n - 2 triangles, and fewer than three give none. The points must go round
        // the outline in order; a convex outline is filled exactly.
        for (size_t i = 2; i < points.size(); ++i)
            triangle(points[0], points[i - 1], points[i]);
    }
    void square(const Vec2& centre, float half)
    {
        fan({Vec2(centre.x - half, centre.y - half), Vec2(centre.x + half, centre.y - half),
             Vec2(centre.x + half, centre.y + half), Vec2(centre.x - half, centre.y + half)});
    }
    void disc(const Vec2& centre, float radius)
    {
        constexpr int kSides = 24;
        std::vector<Vec2> rim;
        for (int i = 0; i < kSides; ++i) {
            // Steps of 15 degrees, so i = 6 lies at 90. The first rim point is not repeated, and
            // the fan makes 22 triangles.
            const float angle = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / kSides;
            rim.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
        }
        fan(rim);
    }
    // A band of the half width around the line from a to b.
    void band(const Vec2& a, const Vec2& b, float half)
    {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Coincident ends have no direction, and the division by length below would be by zero.
        if (length <= 0.0f || half <= 0.0f)
            return;
        // The unit normal of the line scaled to the half width. From (0,0) to (10,0) with half 2
        // it is (0,2), giving the corners (0,2), (0,-2), (10,-2) and (10,2).
        const float nx = -dy / length * half, ny = dx / length * half;
        fan({Vec2(a.x + nx, a.y + ny), Vec2(a.x - nx, a.y - ny), Vec2(b.x - nx, b.y - ny), Vec2(b.x + nx, b.y + ny)});
    }
    // Lines through the points; closed joins the last to the first.
    void strip(const std::vector<Vec2>& points, bool closed)
    {
        for (size_t i = 1; i < points.size(); ++i)
            line(points[i - 1], points[i]);
        // With two points the closing line would only retrace the first.
        if (closed && points.size() > 2)
            line(points.back(), points.front());
    }

private:
    void line(const Vec2& a, const Vec2& b)
    {
        lines.push_back(vertex(a));
        lines.push_back(vertex(b));
    }
    V3F_C4B_T2F vertex(const Vec2& p) const { return {Vec3(p.x, p.y, 0), _color, Tex2F()}; }

    Color4B _color;
};

// The kind string picks the shape, and a kind not named here is drawn as an outline. A new filled
// kind therefore needs its own branch.
void tessellate(const DrawNode::Primitive& primitive, Tessellation* out)
{
    const std::string& kind = primitive.kind;
    const std::vector<Vec2>& points = primitive.points;
    out->setColor(primitive.color);
    if (kind == "Point" || kind == "Points") {
        // The width is the full side of the square and is raised to at least 1, so a width of 0.25
        // gives a half side of 0.5.
        for (const Vec2& p : points)
            out->square(p, std::max(primitive.width, 1.0f) / 2.0f);
    } else if (kind == "Dot") {
        if (!points.empty())
            out->disc(points[0], primitive.width);
    } else if (kind == "Segment") {
        if (points.size() == 2) {
            // The width is a radius here: the discs round off both ends of the band. When the ends
            // coincide the band is empty and the discs still show.
            out->band(points[0], points[1], primitive.width);
            out->disc(points[0], primitive.width);
            out->disc(points[1], primitive.width);
        }
    } else if (kind == "SolidRect" || kind == "SolidPoly" || kind == "SolidCircle" || kind == "Triangle") {
        out->fan(points);
    } else if (kind == "Polygon") {
        out->fan(points);
        if (primitive.width > 0.0f) {
            // Set after the fill, so only the border takes this colour, and its triangles follow
            // the fill's to lie over it.
            out->setColor(primitive.borderColor);
            // The modulo joins the last point to the first. Each band is centred on its edge, so a
            // border of 4 reaches 2 to either side.
            for (size_t i = 0; i < points.size() && points.size() > 1; ++i)
                out->band(points[i], points[(i + 1) % points.size()], primitive.width / 2.0f);
        }
    } else {
        // The primitive's width is not used for outlines; draw sets one line width for all of
        // them.
        out->strip(points, primitive.closed);
    }
}

} // namespace

// The node is returned autoreleased, so a caller that keeps it must retain it.
DrawNode* DrawNode::create(float defaultLineWidth)
{
    auto* node = new DrawNode(defaultLineWidth);
    node->init();
    node->autorelease();
    return node;
}

DrawNode::DrawNode(float lineWidth) : _lineWidth(lineWidth) {}

// What width means depends on the kind: a side for points, a radius for dots and segments, a
// border width for polygons.
void DrawNode::add(const char* kind, std::vector<Vec2> points, const Color4F& color, float width, bool closed,
                   const Color4F& borderColor)
{
    _primitives.push_back(Primitive{kind, std::move(points), color, borderColor, width, closed});
}

// Returns one point per segment without repeating the first, after capping segments at
// kMaxSegments. Zero segments give an empty list.
std::vector<Vec2> DrawNode::circlePoints(const Vec2& center, float radius, float angle, unsigned int segments,
                                         float scaleX, float scaleY)
{
    segments = std::min(segments, kMaxSegments);
    std::vector<Vec2> points;
    const float step = segments ? 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments) : 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float rads = static_cast<float>(i) * step;
        // Scaling follows the rotation, so an ellipse keeps its axes along x and y and angle only
        // moves the starting point. Radius 10, angle 0, 4 segments and scaleX 2 give about (20,0),
        // (0,10), (-20,0), (0,-10).
        points.emplace_back(radius * std::cos(rads + angle) * scaleX + center.x,
                            radius * std::sin(rads + angle) * scaleY + center.y);
    }
    return points;
}

void DrawNode::drawPoint(const Vec2& point, float pointSize, const Color4F& color)
{
    add("Point", {point}, color, pointSize);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color)
{
    drawPoints(position, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color)
{
    add("Points", listOf(position, numberOfPoints), color, pointSize);
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    add("Line", {origin, destination}, color, _lineWidth);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // Two opposite corners become four in order round the edge: (0,0) and (4,3) give (0,0), (4,0),
    // (4,3), (0,3).
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color)
{
    add("Rect", {p1, p2, p3, p4}, color, _lineWidth, true);
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color)
{
    add("Poly", listOf(poli, numberOfPoints), color, _lineWidth, closePolygon);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color)
{
    std::vector<Vec2> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (drawLineToCenter)
        points.push_back(center);
    add("Circle", std::move(points), color, radius, true);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned int segments, const Color4F& color)
{
    segments = std::min(segments, kMaxSegments);
    std::vector<Vec2> points;
    // t stops short of 1 and the destination is appended exactly, making segments + 1 points. From
    // (0,0) to (2,0) with control (1,2) and 2 segments, t = 0.5 gives (1,1). Zero segments leave
    // one point, which draws no line.
    for (unsigned int i = 0; i < segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        points.emplace_back(std::pow(1 - t, 2.0f) * origin.x + 2.0f * (1 - t) * t * control.x + t * t * destination.x,
                            std::pow(1 - t, 2.0f) * origin.y + 2.0f * (1 - t) * t * control.y + t * t * destination.y);
    }
    points.push_back(destination);
    add("QuadBezier", std::move(points), color, _lineWidth);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color)
{
    segments = std::min(segments, kMaxSegments);
    std::vector<Vec2> points;
    for (unsigned int i = 0; i < segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float a = std::pow(1 - t, 3.0f), b = 3.0f * std::pow(1 - t, 2.0f) * t, c = 3.0f * (1 - t) * t * t,
                    d = t * t * t;
        points.emplace_back(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                            a * origin.y + b * control1.y + c * control2.y + d * destination.y);
    }
    points.push_back(destination);
    add("CubicBezier", std::move(points), color, _lineWidth);
}

void DrawNode::drawCardinalSpline(const std::vector<Vec2>& config, float tension, unsigned int segments,
                                  const Color4F& color)
{
    segments = std::min(segments, kMaxSegments);
    std::vector<Vec2> points;
    const size_t count = config.size();
    if (count > 0) {
        // The share of the whole curve taken by each span between neighbouring points; a single
        // point counts as one span to avoid dividing by zero.
        const float deltaT = 1.0f / static_cast<float>(count - 1 > 0 ? count - 1 : 1);
        // Indices past either end repeat the end point, so the first and last spans have the
        // neighbours the spline needs.
        auto at = [&](ssize_t i) { return config[static_cast<size_t>(std::clamp<ssize_t>(i, 0, count - 1))]; };
        for (unsigned int i = 0; i <= segments; ++i) {
            const float dt = segments ? static_cast<float>(i) / static_cast<float>(segments) : 1.0f;
            ssize_t p;
            float lt;
            if (dt >= 1.0f) {
                // The end is handled apart so that the curve finishes on the last point.
                p = static_cast<ssize_t>(count) - 1;
                lt = 1.0f;
            } else {
                // p is the span and lt the position within it. With three points deltaT is 0.5, so
                // dt = 0.75 gives p = 1 and lt = 0.5, halfway between the second and third.
                p = static_cast<ssize_t>(dt / deltaT);
                lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
            }
            points.push_back(ccCardinalSplineAt(at(p - 1), at(p), at(p + 1), at(p + 2), tension, lt));
        }
    }
    add("CardinalSpline", std::move(points), color, _lineWidth);
}

void DrawNode::drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments, const Color4F& color)
{
    drawCardinalSpline(points, 0.5f, segments, color);
    // drawCardinalSpline appends a primitive even for an empty list, so back() is valid and is the
    // one just added.
    _primitives.back().kind = "CatmullRom";
}

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) { add("Dot", {pos}, color, radius); }

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    add("SolidRect",
        {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)}, color, 0.0f, true);
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    add("SolidPoly", listOf(poli, numberOfPoints), color, 0.0f, true);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    add("SolidCircle", circlePoints(center, radius, angle, segments, scaleX, scaleY), color, radius, true);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    add("Segment", {from, to}, color, radius);
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    // A negative count becomes zero first, since the cast would turn it into a huge size.
    add("Polygon", listOf(verts, count > 0 ? static_cast<size_t>(count) : 0), fillColor, borderWidth, true,
        borderColor);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color)
{
    add("Triangle", {p1, p2, p3}, color, 0.0f, true);
}

void DrawNode::clear() { _primitives.clear(); }

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (!renderer || _primitives.empty())
        return;
    Tessellation shapes;
    for (const Primitive& primitive : _primitives)
        tessellate(primitive, &shapes);
    if (!shapes.triangles.empty()) {
        // The vertices are moved into the command. Both commands are members because the renderer
        // is given their addresses and runs them after this method has returned.
        _triangles.init(_globalZOrder, nullptr, _blendFunc, std::move(shapes.triangles), transform);
        _triangles.useProgram(_glProgram, _glProgramState);
        renderer->addCommand(&_triangles, this);
    }
    if (!shapes.lines.empty()) {
        _lines.init(_globalZOrder, nullptr, _blendFunc, std::move(shapes.lines), transform,
                    TrianglesCommand::Mode::LINES);
        // Every outline takes the line width in force at this draw, not the one in force when it
        // was added.
        _lines.setLineWidth(_lineWidth);
        _lines.useProgram(_glProgram, _glProgramState);
        renderer->addCommand(&_lines, this);
    }
}

// The three onDraw methods only count their calls; the vertices go out through draw.
void DrawNode::onDraw(const Mat4&, uint32_t) { ++_drawPasses; }

void DrawNode::onDrawGLLine(const Mat4&, uint32_t) { ++_drawPasses; }

void DrawNode::onDrawGLPoint(const Mat4&, uint32_t) { ++_drawPasses; }

} // namespace cc
