// Clipping of drawn triangles by a clipping attachment's polygon, on the CPU,
// so that clipped slots still go into the same triangles command as the rest.
// The polygon (convex or not, either winding) is cut into triangles by ear
// clipping; each drawn triangle is clipped against every piece, and its
// texture coordinates follow by barycentric interpolation.
#pragma once

#include <cstddef>
#include <vector>

namespace spine {

class Clipper {
public:
    // Starts clipping by the polygon (x, y pairs) until the slot `endSlot`
    // has drawn (-1: to the end of the skeleton). A polygon of fewer than
    // three points or no area clips everything away.
    void start(const std::vector<float>& polygon, int endSlot);
    // The same with the polygon's triangles cut already (by cut(), from these
    // points or from any whose affine image the polygon is).
    void start(const std::vector<float>& polygon, const std::vector<unsigned>& triangles, int endSlot);
    void end();
    bool isClipping() const { return _clipping; }
    int getEndSlot() const { return _endSlot; }

    // The parts of one triangle (three x, y points and their u, v) inside
    // the polygon, appended as triangles: three points and three u, v pairs each.
    void clipTriangle(const float* points, const float* uvs, std::vector<float>& outPoints,
                      std::vector<float>& outUVs) const;

    // Triangles that cover a simple polygon (x, y pairs), as three vertex
    // indexes each. The work grows with the vertices times the reflex ones
    // (those of the notches), at worst with their square; a polygon that
    // crosses itself is cut as far as it has ears, then a vertex at a time.
    static std::vector<unsigned> cut(const std::vector<float>& polygon);
    // The triangles of cut() as points: three x, y points each, counter-clockwise.
    static std::vector<float> triangulate(const std::vector<float>& polygon);

    // The work cut() has done in this thread: polygons cut, and vertices
    // tested against a candidate ear. Read by the tests of how it grows.
    struct CutWork {
        std::size_t polygons = 0;
        std::size_t vertexTests = 0;
    };
    static CutWork& cutWork();

private:
    bool _clipping = false;
    int _endSlot = -1;
    std::vector<float> _pieces;  // counter-clockwise triangles, six floats each
    mutable std::vector<float> _polygon, _next;  // scratch of clipTriangle, kept to spare allocations
};

}  // namespace spine
