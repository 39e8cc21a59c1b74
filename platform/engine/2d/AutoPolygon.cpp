/*
 * Keeps triangle meshes as vertex and index lists, and builds the mesh for a rectangle of an
 * image. AutoPolygon reads the image once for its size; generateTriangles() makes one quad from a
 * rectangle and hands it to PolygonInfo, which splits it into two triangles. The index list is
 * kept within the vertex list and in whole triangles, and getArea() relies on this when it reads
 * vertices without checks.
 */
#include "2d/AutoPolygon.h"

#include <cmath>

namespace cc {

PolygonInfo::PolygonInfo(const PolygonInfo& other) = default;

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other) = default;

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad) { setQuads(quad, 1); }

void PolygonInfo::setQuads(V3F_C4B_T2F_Quad* quads, int numberOfQuads)
{
    _verts.clear();
    _indices.clear();
    if (!quads || numberOfQuads <= 0)
        return;
    // Indices are unsigned short: 16384 quads of 4 vertices use 0 to 65535, the whole range.
    // Further quads are dropped, as their indices would wrap.
    for (int i = 0; i < numberOfQuads && i < 16384; ++i) {
        const auto base = static_cast<unsigned short>(_verts.size());
        const V3F_C4B_T2F_Quad& q = quads[i];
        _verts.insert(_verts.end(), {q.tl, q.bl, q.tr, q.br});
        // The two triangles share the edge from bottom left to top right. The second quad has base
        // 4 and gives 4, 5, 6 and 7, 6, 5.
        _indices.insert(_indices.end(), {base, static_cast<unsigned short>(base + 1),
                                         static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 3),
                                         static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 1)});
    }
}

void PolygonInfo::setTriangles(const Triangles& triangles)
{
    _verts.clear();
    _indices.clear();
    if (triangles.verts && triangles.vertCount > 0)
        _verts.assign(triangles.verts, triangles.verts + triangles.vertCount);
    if (triangles.indices && triangles.indexCount > 0) {
        // Indices beyond the copied vertices are left out: with 4 vertices an index of 4 is
        // skipped. Null or empty vertices therefore leave no indices either.
        for (int i = 0; i < triangles.indexCount; ++i)
            if (triangles.indices[i] < _verts.size())
                _indices.push_back(triangles.indices[i]);
        // Cuts an incomplete last triangle, so 7 remaining indices become 6.
        _indices.resize(_indices.size() / 3 * 3);
    }
}

float PolygonInfo::getArea() const
{
    float area = 0.0f;
    for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
        const Vec3& a = _verts[_indices[i]].vertices;
        const Vec3& b = _verts[_indices[i + 1]].vertices;
        const Vec3& c = _verts[_indices[i + 2]].vertices;
        // The absolute value makes the winding direction irrelevant. The corners (0,2), (0,0),
        // (3,2) give 3, half of a 3 by 2 rectangle. Overlapping triangles are counted separately.
        area += std::fabs((a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)) / 2.0f);
    }
    return area;
}

AutoPolygon::AutoPolygon(const std::string& filename) : _filename(filename)
{
    Image image;
    // When the image cannot be read, both sizes stay 0 and the object remains usable.
    if (image.initWithImageFile(filename)) {
        _width = image.getWidth();
        _height = image.getHeight();
    }
}

PolygonInfo AutoPolygon::generateTriangles(const Rect& rect, float, float)
{
    Rect r = rect.equals(Rect::ZERO) ? Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height)) : rect;
    V3F_C4B_T2F_Quad quad{};
    // A divisor of 1 stands in for an unknown size, so texture coordinates are never divided by
    // zero.
    const float w = _width > 0 ? static_cast<float>(_width) : 1.0f;
    const float h = _height > 0 ? static_cast<float>(_height) : 1.0f;
    auto vertex = [&](float x, float y) {
        V3F_C4B_T2F v{};
        // Image y runs down and vertex y runs up, relative to the rectangle. For origin (10,20)
        // and size 30 by 40, image y 20 becomes 40 and image y 60 becomes 0. Texture coordinates
        // stay relative to the whole image.
        v.vertices = Vec3(x - r.origin.x, r.size.height - (y - r.origin.y), 0);
        v.colors = Color4B(255, 255, 255, 255);
        v.texCoords = Tex2F(x / w, y / h);
        return v;
    };
    quad.tl = vertex(r.origin.x, r.origin.y);
    quad.bl = vertex(r.origin.x, r.origin.y + r.size.height);
    quad.tr = vertex(r.origin.x + r.size.width, r.origin.y);
    quad.br = vertex(r.origin.x + r.size.width, r.origin.y + r.size.height);
    PolygonInfo info;
    info.setQuad(&quad);
    info.setRect(r);
    info.setFilename(_filename);
    return info;
}

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon,
                                         float threshold)
{
    AutoPolygon polygon(filename);
    return polygon.generateTriangles(rect, epsilon, threshold);
}

} // namespace cc
