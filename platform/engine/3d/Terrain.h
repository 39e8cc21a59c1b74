// A terrain: a height field read from a height-map image, with its textures.
// Real: the heights (first channel of each pixel times the map height, on a
// grid of map-scale spacing centred on the node), heights and normals
// anywhere on the grid by bilinear interpolation through the node's
// transform, the textures (alpha map, up to four detail maps, light map)
// read through the texture cache, the settings, drawing: the height field
// as one grid at the level of detail its distance from the camera picks,
// its detail maps blended by the alpha map and lit along the light
// direction. Simplified: no chunks or skirts are built (docs/3d.md).
#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "math/Math.h"
#include "renderer/MeshCommand.h"

namespace cc {

class GLProgramState;
class Texture2D;

class Terrain : public Node {
public:
    enum class CrackFixedType { SKIRT = 0, INCREASE_LOWER = 1 };
    static constexpr int kMaxDetailMaps = 4;

    struct DetailMap {
        DetailMap() = default;
        DetailMap(const std::string& src, float size = 35) : _detailMapSrc(src), _detailMapSize(size) {}
        std::string _detailMapSrc;
        float _detailMapSize = 35;
    };

    struct TerrainData {
        Size _chunkSize = Size(32, 32);
        std::string _heightMapSrc;
        std::string _alphaMapSrc;
        DetailMap _detailMaps[kMaxDetailMaps];
        float _mapHeight = 2;
        float _mapScale = 0.1f;
        int _detailMapAmount = 0;
        float _skirtHeightRatio = 1;
    };

    // Null when the height map does not read.
    static Terrain* create(const TerrainData& data, CrackFixedType fixedType = CrackFixedType::INCREASE_LOWER);

    bool initWithTerrainData(const TerrainData& data, CrackFixedType fixedType);
    bool initProperties();
    bool initHeightMap(const std::string& heightMap);
    // The alpha, detail and light maps through the texture cache; false when
    // a named file does not load.
    bool initTextures();
    // Reads the height map again.
    void reload();
    // Another height map; the old heights stay when it does not read.
    void resetHeightMap(const std::string& heightMap);

    // Height at world x and z (0 off the terrain); `normal` (may be null)
    // gets the surface normal there.
    float getHeight(float x, float z, Vec3* normal = nullptr) const;
    float getHeight(const Vec2& pos, Vec3* normal = nullptr) const { return getHeight(pos.x, pos.y, normal); }
    // The normal at a grid vertex (clamped to the grid).
    Vec3 getNormal(int pixelX, int pixelY) const;
    // The height of a pixel (clamped to the image).
    float getImageHeight(int pixelX, int pixelY) const;
    std::vector<float> getHeightData() const { return _heights; }
    // World x and z to grid coordinates (pixels).
    Vec2 convertToTerrainSpace(const Vec2& worldSpace) const;
    const Size& getTerrainSize() const { return _terrainSize; }
    float getMinHeight() const { return _minHeight; }
    float getMaxHeight() const { return _maxHeight; }

    void setDetailMap(unsigned int index, const DetailMap& detailMap);
    // Clamped to 0 to four.
    void setMaxDetailMapAmount(int maxValue);
    int getMaxDetailMapAmount() const { return _data._detailMapAmount; }
    void setAlphaMap(Texture2D* texture);
    Texture2D* getAlphaMap() const { return _alphaMap; }
    void setLightMap(const std::string& path);
    Texture2D* getLightMap() const { return _lightMap; }
    Texture2D* getDetailTexture(int index) const;
    void setLightDir(const Vec3& direction) { _lightDir = direction; }
    const Vec3& getLightDir() const { return _lightDir; }
    void setSkirtHeightRatio(float ratio) { _data._skirtHeightRatio = ratio; }
    void setLODDistance(float lod1, float lod2, float lod3);
    // On: the grid's triangle edges are drawn as lines instead of its faces.
    CC_FLAG(_drawWire, DrawWire, false)
    void setIsEnableFrustumCull(bool enabled) { _frustumCull = enabled; }
    bool isEnableFrustumCull() const { return _frustumCull; }
    const TerrainData& getTerrainData() const { return _data; }
    CrackFixedType getCrackFixedType() const { return _crackFixedType; }
    const float* getLODDistances() const { return _lodDistance; }

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The level of detail (0 the finest) of the last draw: grid vertices
    // 2 to the level apart.
    int getDrawnLevelOfDetail() const { return _drawnLevel; }

private:
    bool readHeights(const std::string& path);
    float heightAt(int x, int z) const;
    Vec3 gridPoint(float gx, float gz) const;

    TerrainData _data;
    CrackFixedType _crackFixedType = CrackFixedType::INCREASE_LOWER;
    std::vector<float> _heights;
    int _width = 0;
    int _depth = 0;
    Size _terrainSize;
    float _minHeight = 0;
    float _maxHeight = 0;
    RefPtr<Texture2D> _alphaMap;
    RefPtr<Texture2D> _lightMap;
    RefPtr<Texture2D> _detailTextures[kMaxDetailMaps];
    Vec3 _lightDir = Vec3(-1, -2, -1);
    float _lodDistance[3] = {64, 128, 196};
    bool _frustumCull = true;

    // Drawing: the grid of the drawn level, built again when the level or
    // the heights change.
    void buildGrid(int level);
    std::vector<float> _gridVertices;
    std::vector<unsigned short> _gridIndices;
    // The grid's triangle edges as line pairs, made while the wire is drawn.
    std::vector<unsigned short> _wireIndices;
    std::vector<float> _gridHeights;
    int _gridLevel = -1;
    int _drawnLevel = -1;
    RefPtr<GLProgramState> _programState;
    MeshCommand _command;
};

} // namespace cc
