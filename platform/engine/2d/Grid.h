// Grids behind the grid effects: a grid of cells over a rectangle of the
// window, with the vertex positions each effect moves. A 3D grid keeps one
// vertex per cell corner ((width + 1) x (height + 1)); a tiled grid keeps
// four corners per tile, so tiles can move apart. Both start from the
// original vertices, which effects read to compute the moved ones.
// A grid node draws its children into a texture and the texture over the
// grid's cells (appendTriangles); beforeDraw/afterDraw/blit keep the state a
// script can see.
#pragma once

#include <vector>

#include "base/Ref.h"
#include "base/Types.h"
#include "base/RefPtr.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace cc {

class Node;
class Texture2D;

// Grid sizes: 1 to kMaxGridSide cells a side and at most kMaxGridCells cells
// in all (a tiled grid keeps four vertices a cell, tile effects a
// permutation of the cells); other sizes, and non-finite ones, are refused.
constexpr int kMaxGridSide = 4096;
constexpr int kMaxGridCells = 1 << 20;
bool isGridSizeAllowed(const Size& gridSize);

// The four corners of a tile: bottom left, bottom right, top left, top right.
struct Quad3 {
    Vec3 bl, br, tl, tr;
};

class GridBase : public Ref {
public:
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    // The rectangle defaults to the window; false for a size below 1 x 1.
    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, const Rect& rect);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    bool isActive() const { return _active; }
    void setActive(bool active) { _active = active; }
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    void setGridSize(const Size& gridSize);
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    void setTextureFlipped(bool flipped) { _isTextureFlipped = flipped; }
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect);
    Texture2D* getTexture() const { return _texture; }

    void beforeDraw() { _drawing = true; }
    void afterDraw(Node* target) { _drawing = false; }
    void beforeBlit() {}
    void afterBlit() {}
    virtual void blit() {}
    // Sets the vertices back to the original ones.
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}
    void set2DProjection() {}
    bool isDrawing() const { return _drawing; }
    // The cells as textured triangles: each at its moved vertices, showing
    // the part of a window-sized texture (bottom row first) under its
    // original ones.
    virtual void appendTriangles(std::vector<V3F_C4B_T2F>* out, const Size& textureSize) const {}

protected:
    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Rect _gridRect;
    Vec2 _step;
    bool _isTextureFlipped = false;
    bool _drawing = false;
    RefPtr<Texture2D> _texture;
};

class Grid3D : public GridBase {
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, const Rect& rect);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    // The vertex at corner (x, y); zero outside the grid.
    Vec3 getVertex(const Vec2& pos) const;
    Vec3 getOriginalVertex(const Vec2& pos) const;
    // Outside the grid: ignored.
    void setVertex(const Vec2& pos, const Vec3& vertex);
    void reuse() override { _vertices = _originalVertices; }
    void calculateVertexPoints() override;
    void appendTriangles(std::vector<V3F_C4B_T2F>* out, const Size& textureSize) const override;
    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool need) { _needDepthTestForBlit = need; }

private:
    int indexOf(const Vec2& pos) const;
    std::vector<Vec3> _vertices;
    std::vector<Vec3> _originalVertices;
    bool _needDepthTestForBlit = false;
};

class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    // The tile at (x, y); a zero quad outside the grid.
    Quad3 getTile(const Vec2& pos) const;
    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);
    void reuse() override { _tiles = _originalTiles; }
    void calculateVertexPoints() override;
    void appendTriangles(std::vector<V3F_C4B_T2F>* out, const Size& textureSize) const override;

private:
    int indexOf(const Vec2& pos) const;
    std::vector<Quad3> _tiles;
    std::vector<Quad3> _originalTiles;
};

} // namespace cc
