// Polygons of an image: PolygonInfo holds the triangles a sprite draws (with
// their rect, area and file name); AutoPolygon opens an image and gives the
// polygon of a rect of it. Real: the vertices, indices, rect, file name,
// area and counts. Simplified: the polygon of a rect is the rect's two
// triangles (no tracing of the opaque outline).
#pragma once

#include <string>
#include <vector>

#include "base/RefPtr.h"
#include "base/Types.h"
#include "math/Math.h"
#include "renderer/Image.h"

namespace cc {

struct Triangles {
    V3F_C4B_T2F* verts = nullptr;
    unsigned short* indices = nullptr;
    int vertCount = 0;
    int indexCount = 0;
};

class PolygonInfo {
public:
    PolygonInfo() = default;
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo() = default;

    // Copies the quad's four vertices as two triangles.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    void setQuads(V3F_C4B_T2F_Quad* quads, int numberOfQuads);
    // Copies the vertices and indices given.
    void setTriangles(const Triangles& triangles);

    unsigned int getVertCount() const { return static_cast<unsigned int>(_verts.size()); }
    unsigned int getTrianglesCount() const { return static_cast<unsigned int>(_indices.size() / 3); }
    // Sum of the triangles' areas.
    float getArea() const;
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    const std::string& getFilename() const { return _filename; }
    void setFilename(const std::string& filename) { _filename = filename; }

    const std::vector<V3F_C4B_T2F>& getVertices() const { return _verts; }
    const std::vector<unsigned short>& getIndices() const { return _indices; }

private:

    std::vector<V3F_C4B_T2F> _verts;
    std::vector<unsigned short> _indices;
    Rect _rect;
    std::string _filename;
};

class AutoPolygon {
public:
    explicit AutoPolygon(const std::string& filename);
    ~AutoPolygon() = default;

    // The polygon of rect (the whole image for a zero rect).
    PolygonInfo generateTriangles(const Rect& rect = Rect::ZERO, float epsilon = 2.0f, float threshold = 0.05f);
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect::ZERO,
                                       float epsilon = 2.0f, float threshold = 0.05f);
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

private:
    std::string _filename;
    int _width = 0;
    int _height = 0;
};

} // namespace cc
