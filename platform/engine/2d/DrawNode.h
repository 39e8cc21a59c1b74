// The draw node: primitives a node draws. Real: every draw call is kept as a
// primitive with its points (curves and circles as their computed vertices),
// colours and widths until clear, where tests read them back; the blend
// function and line width. Each frame the primitives are drawn in two GL
// calls: filled shapes, dots, points and thick segments as triangles, the
// outlines and curves as lines of the line width. Simplified: a filled
// polygon is a fan from its first point (right for convex polygons) and a
// segment has square ends.
#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/Types.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class DrawNode : public Node {
public:
    struct Primitive {
        std::string kind; // the draw method's name without "draw"
        std::vector<Vec2> points;
        Color4F color;
        Color4F borderColor;
        float width = 0.0f; // point size, radius or border width
        bool closed = false;
    };

    static DrawNode* create(float defaultLineWidth = 2.0f);
    explicit DrawNode(float lineWidth = 2.0f);

    void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    // Control points as a list (the engine's point array).
    void drawCardinalSpline(const std::vector<Vec2>& config, float tension, unsigned int segments,
                            const Color4F& color);
    void drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments, const Color4F& color);
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    void clear();

    const std::vector<Primitive>& getPrimitives() const { return _primitives; }

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    CC_FIELD(float, _lineWidth, LineWidth, 2.0f)

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The three GL passes of a frame; each counts its calls.
    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);
    int getDrawPassCount() const { return _drawPasses; }

private:
    // Caps a script's segment count: curves keep at most this many vertices.
    static constexpr unsigned int kMaxSegments = 4096;

    void add(const char* kind, std::vector<Vec2> points, const Color4F& color, float width = 0.0f,
             bool closed = false, const Color4F& borderColor = Color4F());
    static std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments,
                                          float scaleX, float scaleY);

    std::vector<Primitive> _primitives;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    int _drawPasses = 0;
    TrianglesCommand _triangles;
    TrianglesCommand _lines;
};

} // namespace cc
