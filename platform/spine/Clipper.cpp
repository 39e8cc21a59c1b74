// Polygon clipping of drawn triangles: ear clipping cuts the clipping polygon
// into triangles, Sutherland-Hodgman clips each drawn triangle by each one.
#include "Clipper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

// Appends the polygon's triangles (vertex indexes) as counter-clockwise
// pieces; flat ones and those naming no vertex cover nothing.
void addPieces(const std::vector<float>& polygon, const std::vector<unsigned>& triangles, std::vector<float>& pieces)
{
    const std::size_t count = polygon.size() / 2;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        if (triangles[i] >= count || triangles[i + 1] >= count || triangles[i + 2] >= count)
            continue;
        const float* a = &polygon[std::size_t(triangles[i]) * 2];
        const float* b = &polygon[std::size_t(triangles[i + 1]) * 2];
        const float* c = &polygon[std::size_t(triangles[i + 2]) * 2];
        const double area = cross(a[0], a[1], b[0], b[1], c[0], c[1]);
        if (area == 0 || !std::isfinite(area))
            continue;
        if (area < 0)
            std::swap(b, c);
        pieces.insert(pieces.end(), {a[0], a[1], b[0], b[1], c[0], c[1]});
    }
}

}  // namespace

Clipper::CutWork& Clipper::cutWork()
{
    thread_local CutWork work;
    return work;
}

std::vector<unsigned> Clipper::cut(const std::vector<float>& polygon)
{
    std::vector<unsigned> out;
    ++cutWork().polygons;
    const std::size_t count = polygon.size() / 2;
    if (count < 3 || count > std::numeric_limits<unsigned>::max())
        return out;
    double area = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i + 1) % count;
        area += static_cast<double>(polygon[i * 2]) * polygon[j * 2 + 1] -
                static_cast<double>(polygon[j * 2]) * polygon[i * 2 + 1];
    }
    // The ring, walked counter-clockwise.
    std::vector<unsigned> next(count), previous(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto after = static_cast<unsigned>((i + 1) % count), before = static_cast<unsigned>((i + count - 1) % count);
        next[i] = area < 0 ? before : after;
        previous[i] = area < 0 ? after : before;
    }
    auto at = [&polygon](unsigned v) { return &polygon[std::size_t(v) * 2]; };
    auto corner = [&](unsigned a, unsigned b, unsigned c) {
        const float *pa = at(a), *pb = at(b), *pc = at(c);
        return cross(pa[0], pa[1], pb[0], pb[1], pc[0], pc[1]);
    };
    // Only reflex (or flat) vertices can lie inside an ear: they are listed,
    // and the list is swept of those cut or turned convex now and then.
    std::vector<char> reflex(count), alive(count, 1), listed(count);
    std::vector<unsigned> reflexes;
    std::size_t stale = 0;
    auto classify = [&](unsigned v) {
        const bool was = reflex[v];
        reflex[v] = corner(previous[v], v, next[v]) <= 0;
        if (reflex[v] && !listed[v]) {
            listed[v] = 1;
            reflexes.push_back(v);
        } else if (was && !reflex[v]) {
            ++stale;
        }
    };
    for (unsigned v = 0; v < count; ++v)
        classify(v);
    std::size_t vertexTests = 0;
    auto isEar = [&](unsigned v) {
        if (reflex[v])
            return false;
        const unsigned a = previous[v], c = next[v];
        const float *pa = at(a), *pb = at(v), *pc = at(c);
        for (unsigned k : reflexes) {
            ++vertexTests;
            if (alive[k] && reflex[k] && k != a && k != c && insideTriangle(at(k), pa, pb, pc))
                return false;
        }
        return true;
    };
    // Every vertex is tested once, then again only when a neighbour is cut:
    // in a simple polygon no other vertex becomes an ear by a cut.
    std::vector<unsigned> pending(count);
    for (std::size_t i = 0; i < count; ++i)
        pending[i] = static_cast<unsigned>(count - 1 - i);
    std::size_t left = count;
    unsigned any = 0;  // a vertex still in the ring
    auto remove = [&](unsigned v) {
        const unsigned a = previous[v], c = next[v];
        if (corner(a, v, c) > 0)  // flat or turned: covers nothing
            out.insert(out.end(), {a, v, c});
        next[a] = c;
        previous[c] = a;
        alive[v] = 0;
        stale += reflex[v] ? 1 : 0;
        --left;
        any = c;
        classify(a);
        classify(c);
        pending.push_back(a);
        pending.push_back(c);
        if (stale * 2 > reflexes.size()) {
            std::size_t kept = 0;
            for (unsigned k : reflexes) {
                if (alive[k] && reflex[k])
                    reflexes[kept++] = k;
                else
                    listed[k] = 0;
            }
            reflexes.resize(kept);
            stale = 0;
        }
    };
    while (left > 3) {
        if (!pending.empty()) {
            const unsigned v = pending.back();
            pending.pop_back();
            if (alive[v] && isEar(v))
                remove(v);
            continue;
        }
        // No ear left (the polygon crosses itself or is flat): a vertex goes
        // anyway, a convex one where there is one.
        unsigned v = any;
        for (std::size_t k = 0; k < left && reflex[v]; ++k)
            v = next[v];
        remove(v);
    }
    if (corner(previous[any], any, next[any]) > 0)
        out.insert(out.end(), {previous[any], any, next[any]});
    cutWork().vertexTests += vertexTests;
    return out;
}

std::vector<float> Clipper::triangulate(const std::vector<float>& polygon)
{
    std::vector<float> pieces;
    addPieces(polygon, cut(polygon), pieces);
    return pieces;
}

void Clipper::start(const std::vector<float>& polygon, int endSlot) { start(polygon, cut(polygon), endSlot); }

void Clipper::start(const std::vector<float>& polygon, const std::vector<unsigned>& triangles, int endSlot)
{
    _clipping = true;
    _endSlot = endSlot;
    _pieces.clear();
    addPieces(polygon, triangles, _pieces);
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
