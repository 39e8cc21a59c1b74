/*
 * Keeps the trail as a queue and turns it into triangles. advance runs once per update and changes
 * the queue; ribbon only reads it, adding the current head to a local copy, so drawing never
 * alters the trail. Both get width directions from edgeAcross.
 */
#include "2d/MotionStreakTrail.h"

#include <algorithm>
#include <cmath>

namespace cc {

Vec3 MotionStreakTrail::edgeAcross(const Vec3& from, const Vec3& to, const Edges& edges)
{
    if (edges.alongAxis)
        return edges.axis.lengthSquared() > 0 ? edges.axis.getNormalized() : Vec3(0, 1, 0);
    const Vec2 way(to.x - from.x, to.y - from.y);
    // A move along z alone has no direction in the plane: the zero edge gives the ribbon no width
    // there.
    if (way.lengthSquared() <= 0)
        return Vec3();
    const Vec2 across = way.getNormalized().getPerp();
    return Vec3(across.x, across.y, 0);
}

void MotionStreakTrail::advance(float delta, const Vec3& head, float fadeTime, float minSegment, const Edges& edges)
{
    // Written negated so that NaN also becomes 0.
    if (!(delta >= 0.0f))
        delta = 0.0f;
    for (Point& point : _points)
        point.age += delta;
    // Places age together, so the oldest are at the back and the loop can stop at the first that
    // has not faded.
    while (!_points.empty() && !(_points.back().age < fadeTime))
        _points.pop_back();
    // The floor keeps a resting node from adding a place each frame when minSegment is 0 or
    // negative.
    if (!_points.empty() && head.distance(_points.front().place) < std::max(minSegment, 1e-4f))
        return;
    Point point;
    point.place = head;
    if (!_points.empty())
        point.edge = edgeAcross(_points.front().place, head, edges);
    // The first place had no neighbour to take a direction from; it gets the second one's.
    if (_points.size() == 1 && _points.front().edge.isZero())
        _points.front().edge = point.edge;
    _points.push_front(point);
    if (_points.size() > kMaxPoints)
        _points.pop_back();
}

std::vector<V3F_C4B_T2F> MotionStreakTrail::ribbon(const Vec3& head, float stroke, const Color3B& color,
                                                   GLubyte opacity, float fadeTime, const Edges& edges) const
{
    // The head joins the places unless it stands on the newest one.
    std::vector<Point> line;
    if (_points.empty() || head.distance(_points.front().place) > 1e-4f) {
        Point first;
        first.place = head;
        first.edge = _points.empty() ? Vec3() : edgeAcross(_points.front().place, head, edges);
        line.push_back(first);
    }
    line.insert(line.end(), _points.begin(), _points.end());
    // Also keeps the divisions by fadeTime and n - 1 below from dividing by zero.
    if (line.size() < 2 || !(fadeTime > 0.0f))
        return {};
    const size_t n = line.size();
    const float half = stroke / 2;
    std::vector<V3F_C4B_T2F> left(n), right(n);
    for (size_t i = 0; i < n; ++i) {
        Vec3 edge = line[i].edge;
        if (!edges.fixed || edge.isZero()) {
            // Across the way from the newer neighbour to the older one.
            const Vec3& newer = line[i == 0 ? 0 : i - 1].place;
            // An end of the line stands in for its own missing neighbour.
            const Vec3& older = line[i + 1 < n ? i + 1 : i].place;
            edge = edgeAcross(older, newer, edges);
        }
        // Age 0.5 of a fade time of 2 gives 0.75, so opacity 200 becomes 150.
        const float fade = std::clamp(1.0f - line[i].age / fadeTime, 0.0f, 1.0f);
        const Color4B shade(color, static_cast<GLubyte>(std::lround(opacity * fade)));
        const float along = static_cast<float>(i) / static_cast<float>(n - 1);
        left[i] = {line[i].place + edge * half, shade, Tex2F(0, along)};
        right[i] = {line[i].place - edge * half, shade, Tex2F(1, along)};
    }
    std::vector<V3F_C4B_T2F> vertices;
    vertices.reserve((n - 1) * 6);
    // Two triangles per gap, sharing the edge right[i] to left[i + 1]: 3 places give 12 vertices.
    for (size_t i = 0; i + 1 < n; ++i)
        vertices.insert(vertices.end(), {left[i], right[i], left[i + 1], left[i + 1], right[i], right[i + 1]});
    return vertices;
}

} // namespace cc
