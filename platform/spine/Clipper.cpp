// Polygon clipping of drawn triangles: ear clipping cuts the clipping polygon
// into triangles, Sutherland-Hodgman clips each drawn triangle by each one.
#include "Clipper.h"

#include <algorithm>
#include <cmath>

namespace spine {

namespace {

// Twice the signed area of the triangle a b c (positive counter-clockwise).
double cross(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool insideTriangle(const float* p, const float* a, const float* b, const float* c)
{
    return cross(a[0], a[1], b[0], b[1], p[0], p[1]) >= 0 && cross(b[0], b[1], c[0], c[1], p[0], p[1]) >= 0 &&
           cross(c[0], c[1], a[0], a[1], p[0], p[1]) >= 0;
}

}  // namespace

std::vector<float> Clipper::triangulate(const std::vector<float>& polygon)
{
    std::vector<float> out;
    const std::size_t count = polygon.size() / 2;
    if (count < 3)
        return out;
    double area = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i + 1) % count;
        area += static_cast<double>(polygon[i * 2]) * polygon[j * 2 + 1] -
                static_cast<double>(polygon[j * 2]) * polygon[i * 2 + 1];
    }
    // Vertex indexes, counter-clockwise.
    std::vector<std::size_t> ring(count);
    for (std::size_t i = 0; i < count; ++i)
        ring[i] = area < 0 ? count - 1 - i : i;
    auto at = [&polygon](std::size_t index) { return &polygon[index * 2]; };
    auto emit = [&out](const float* a, const float* b, const float* c) {
        if (cross(a[0], a[1], b[0], b[1], c[0], c[1]) <= 0)
            return;  // flat or turned: covers nothing
        out.insert(out.end(), {a[0], a[1], b[0], b[1], c[0], c[1]});
    };
    std::size_t i = 0;
    std::size_t sinceCut = 0;  // vertices looked at since the last ear
    while (ring.size() > 3) {
        const std::size_t n = ring.size();
        i %= n;
        const float* a = at(ring[(i + n - 1) % n]);
        const float* b = at(ring[i]);
        const float* c = at(ring[(i + 1) % n]);
        bool ear = cross(a[0], a[1], b[0], b[1], c[0], c[1]) > 0;
        // An ear holds no other vertex; only reflex ones can lie inside it.
        for (std::size_t k = 0; ear && k < n; ++k) {
            if (k == i || k == (i + n - 1) % n || k == (i + 1) % n)
                continue;
            const float* p = at(ring[k]);
            const float* pp = at(ring[(k + n - 1) % n]);
            const float* pn = at(ring[(k + 1) % n]);
            if (cross(pp[0], pp[1], p[0], p[1], pn[0], pn[1]) <= 0 && insideTriangle(p, a, b, c))
                ear = false;
        }
        // A polygon with no ear left (self-crossing or flat) loses a vertex anyway.
        if (ear || sinceCut >= n) {
            emit(a, b, c);
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            sinceCut = 0;
            if (i > 0)
                --i;
        } else {
            ++i;
            ++sinceCut;
        }
    }
    emit(at(ring[0]), at(ring[1]), at(ring[2]));
    return out;
}

void Clipper::start(const std::vector<float>& polygon, int endSlot)
{
    _clipping = true;
    _endSlot = endSlot;
    _pieces = triangulate(polygon);
}

void Clipper::end()
{
    _clipping = false;
    _endSlot = -1;
    _pieces.clear();
}

void Clipper::clipTriangle(const float* points, const float* uvs, std::vector<float>& outPoints,
                           std::vector<float>& outUVs) const
{
    const double x0 = points[0], y0 = points[1], x1 = points[2], y1 = points[3], x2 = points[4], y2 = points[5];
    const double area = cross(x0, y0, x1, y1, x2, y2);
    if (area == 0 || !std::isfinite(area))
        return;
    std::vector<float>& polygon = _polygon;
    std::vector<float>& next = _next;
    for (std::size_t piece = 0; piece + 5 < _pieces.size(); piece += 6) {
        polygon.assign(points, points + 6);
        const float* clip = &_pieces[piece];
        // Keep what lies left of each edge of the counter-clockwise piece.
        for (int e = 0; e < 3 && polygon.size() >= 6; ++e) {
            const float ex = clip[e * 2], ey = clip[e * 2 + 1];
            const float fx = clip[(e + 1) % 3 * 2], fy = clip[(e + 1) % 3 * 2 + 1];
            next.clear();
            const std::size_t n = polygon.size() / 2;
            for (std::size_t k = 0; k < n; ++k) {
                const float px = polygon[k * 2], py = polygon[k * 2 + 1];
                const float qx = polygon[(k + 1) % n * 2], qy = polygon[(k + 1) % n * 2 + 1];
                const double sp = cross(ex, ey, fx, fy, px, py), sq = cross(ex, ey, fx, fy, qx, qy);
                if (sp >= 0)
                    next.insert(next.end(), {px, py});
                if ((sp >= 0) != (sq >= 0)) {
                    const double t = sp / (sp - sq);
                    next.push_back(static_cast<float>(px + (qx - px) * t));
                    next.push_back(static_cast<float>(py + (qy - py) * t));
                }
            }
            polygon.swap(next);
        }
        // A fan over what is left, with u, v from the barycentric weights.
        const std::size_t n = polygon.size() / 2;
        for (std::size_t k = 1; k + 1 < n; ++k) {
            // Slivers along the piece's edges cover nothing.
            if (std::fabs(cross(polygon[0], polygon[1], polygon[k * 2], polygon[k * 2 + 1], polygon[k * 2 + 2],
                                polygon[k * 2 + 3])) <= std::fabs(area) * 1e-6)
                continue;
            for (std::size_t corner : {std::size_t(0), k, k + 1}) {
                const double px = polygon[corner * 2], py = polygon[corner * 2 + 1];
                const double w0 = cross(px, py, x1, y1, x2, y2) / area;
                const double w1 = cross(x0, y0, px, py, x2, y2) / area;
                const double w2 = 1 - w0 - w1;
                outPoints.insert(outPoints.end(), {static_cast<float>(px), static_cast<float>(py)});
                outUVs.push_back(static_cast<float>(w0 * uvs[0] + w1 * uvs[2] + w2 * uvs[4]));
                outUVs.push_back(static_cast<float>(w0 * uvs[1] + w1 * uvs[3] + w2 * uvs[5]));
            }
        }
    }
}

}  // namespace spine
