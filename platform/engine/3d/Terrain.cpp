/*
 * Loads a terrain's heights and textures and answers height and normal queries on them.
 * Initialisation checks the map scale, reads the heights and then loads the textures, stopping at
 * the first failure. The heights sit in one row-major array that is replaced together with its
 * width and depth, and only after the whole image was accepted. A height query goes from world to
 * grid coordinates, interpolates there and returns through the node's transform.
 */
#include "3d/Terrain.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "2d/Director.h"
#include "base/Autoreleased.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

Texture2D* loadTexture(const std::string& path)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache && !path.empty() ? cache->addImage(path) : nullptr;
}

} // namespace

Terrain* Terrain::create(const TerrainData& data, CrackFixedType fixedType)
{
    auto* terrain = new Terrain();
    return autoreleasedIf(terrain, terrain->initWithTerrainData(data, fixedType));
}

bool Terrain::initWithTerrainData(const TerrainData& data, CrackFixedType fixedType)
{
    _data = data;
    _data._detailMapAmount = std::clamp(_data._detailMapAmount, 0, kMaxDetailMaps);
    _crackFixedType = fixedType;
    return init() && initProperties() && initHeightMap(_data._heightMapSrc) && initTextures();
}

// Grid conversions and slopes divide by the map scale, so zero, negative and NaN scales are
// refused here.
bool Terrain::initProperties() { return _data._mapScale > 0; }

bool Terrain::initHeightMap(const std::string& heightMap)
{
    if (!readHeights(heightMap))
        return false;
    _data._heightMapSrc = heightMap;
    return true;
}

bool Terrain::readHeights(const std::string& path)
{
    Image image;
    if (path.empty() || !image.initWithImageFile(path))
        return false;
    const int width = image.getWidth(), depth = image.getHeight();
    // Interpolation needs a cell, which takes two vertices each way; with a single column, _width
    // - 2 would be -1.
    if (width < 2 || depth < 2)
        return false;
    std::vector<float> heights(static_cast<size_t>(width) * depth);
    // The red channel alone counts: with a map height of 2, red 51 gives 51 / 255 * 2 = 0.4.
    for (int z = 0; z < depth; ++z)
        for (int x = 0; x < width; ++x)
            heights[static_cast<size_t>(z) * width + x] = image.getPixelColor(x, z).r / 255.0f * _data._mapHeight;
    _heights = std::move(heights);
    _width = width;
    _depth = depth;
    _terrainSize = Size(static_cast<float>(width), static_cast<float>(depth));
    const auto [low, high] = std::minmax_element(_heights.begin(), _heights.end());
    _minHeight = *low;
    _maxHeight = *high;
    return true;
}

bool Terrain::initTextures()
{
    // An empty source leaves _alphaMap as it is, so a texture given to setAlphaMap survives a
    // reload.
    if (!_data._alphaMapSrc.empty()) {
        _alphaMap = loadTexture(_data._alphaMapSrc);
        if (!_alphaMap)
            return false;
    }
    for (int i = 0; i < kMaxDetailMaps; ++i) {
        _detailTextures[i] = nullptr;
        if (i < _data._detailMapAmount && !_data._detailMaps[i]._detailMapSrc.empty()) {
            _detailTextures[i] = loadTexture(_data._detailMaps[i]._detailMapSrc);
            if (!_detailTextures[i])
                return false;
        }
    }
    return true;
}

void Terrain::reload()
{
    // Both results are dropped: if the image does not read, the old heights stay and the textures
    // are still loaded again.
    readHeights(_data._heightMapSrc);
    initTextures();
}

void Terrain::resetHeightMap(const std::string& heightMap)
{
    if (readHeights(heightMap))
        _data._heightMapSrc = heightMap;
}

float Terrain::heightAt(int x, int z) const
{
    // Without heights the width is 0, and std::clamp must not be given an upper bound of -1.
    if (_heights.empty())
        return 0;
    x = std::clamp(x, 0, _width - 1);
    z = std::clamp(z, 0, _depth - 1);
    return _heights[static_cast<size_t>(z) * _width + x];
}

// The local position of grid coordinates: spacing mapScale, centred.
Vec3 Terrain::gridPoint(float gx, float gz) const
{
    // With a width of 5 and a scale of 0.1, columns 0 and 4 land at x -0.2 and 0.2.
    return Vec3((gx - (_width - 1) / 2.0f) * _data._mapScale, 0, (gz - (_depth - 1) / 2.0f) * _data._mapScale);
}

Vec2 Terrain::convertToTerrainSpace(const Vec2& worldSpace) const
{
    Vec3 local(worldSpace.x, 0, worldSpace.y);
    getNodeToWorldTransform().getInversed().transformPoint(&local);
    return Vec2(local.x / _data._mapScale + (_width - 1) / 2.0f, local.z / _data._mapScale + (_depth - 1) / 2.0f);
}

float Terrain::getHeight(float x, float z, Vec3* normal) const
{
    if (_heights.empty())
        return 0;
    const Vec2 grid = convertToTerrainSpace(Vec2(x, z));
    // Written so that a NaN position counts as outside.
    if (!(grid.x >= 0 && grid.y >= 0 && grid.x <= _width - 1 && grid.y <= _depth - 1)) {
        if (normal)
            normal->set(0, 1, 0);
        return 0;
    }
    // On the far edge the cell before it is used: with a width of 5, grid x 4 gives x0 = 3 and fx
    // = 1, so x0 + 1 stays on the map.
    const int x0 = std::min(static_cast<int>(grid.x), _width - 2), z0 = std::min(static_cast<int>(grid.y), _depth - 2);
    const float fx = grid.x - x0, fz = grid.y - z0;
    // The four weights sum to 1: fx 0.25 and fz 0.5 give 0.375, 0.125, 0.375 and 0.125.
    const float h = heightAt(x0, z0) * (1 - fx) * (1 - fz) + heightAt(x0 + 1, z0) * fx * (1 - fz) +
                    heightAt(x0, z0 + 1) * (1 - fx) * fz + heightAt(x0 + 1, z0 + 1) * fx * fz;
    Vec3 point = gridPoint(grid.x, grid.y);
    point.y = h;
    const Mat4 world = getNodeToWorldTransform();
    world.transformPoint(&point);
    if (normal) {
        // Slopes of the interpolated surface along x and z, in local units.
        const float dx = ((heightAt(x0 + 1, z0) - heightAt(x0, z0)) * (1 - fz) +
                          (heightAt(x0 + 1, z0 + 1) - heightAt(x0, z0 + 1)) * fz) / _data._mapScale;
        const float dz = ((heightAt(x0, z0 + 1) - heightAt(x0, z0)) * (1 - fx) +
                          (heightAt(x0 + 1, z0 + 1) - heightAt(x0 + 1, z0)) * fx) / _data._mapScale;
        Vec3 n(-dx, 1, -dz);
        world.transformVector(&n);
        *normal = n.getNormalized();
    }
    return point.y;
}

Vec3 Terrain::getNormal(int pixelX, int pixelY) const
{
    // Neighbours of a pixel at the int limits stay at the limit (heightAt
    // clamps to the map anyway).
    const int left = pixelX > INT_MIN ? pixelX - 1 : pixelX, right = pixelX < INT_MAX ? pixelX + 1 : pixelX;
    const int back = pixelY > INT_MIN ? pixelY - 1 : pixelY, front = pixelY < INT_MAX ? pixelY + 1 : pixelY;
    // The slope spans two cells: heights 1 and 1.2 at a scale of 0.1 give 0.2 / 0.2 = 1. Unlike
    // the normal from getHeight, the result stays in local space, as buildGrid needs.
    const float dx = (heightAt(right, pixelY) - heightAt(left, pixelY)) / (2 * _data._mapScale);
    const float dz = (heightAt(pixelX, front) - heightAt(pixelX, back)) / (2 * _data._mapScale);
    return Vec3(-dx, 1, -dz).getNormalized();
}

float Terrain::getImageHeight(int pixelX, int pixelY) const { return heightAt(pixelX, pixelY); }

void Terrain::setDetailMap(unsigned int index, const DetailMap& detailMap)
{
    if (index >= static_cast<unsigned int>(kMaxDetailMaps))
        return;
    // The slot is filled even at or above the current detail map amount, which decides what draw
    // uses. An empty source clears its texture.
    _data._detailMaps[index] = detailMap;
    _detailTextures[index] = loadTexture(detailMap._detailMapSrc);
}

void Terrain::setMaxDetailMapAmount(int maxValue) { _data._detailMapAmount = std::clamp(maxValue, 0, kMaxDetailMaps); }

void Terrain::setAlphaMap(Texture2D* texture) { _alphaMap = texture; }

void Terrain::setLightMap(const std::string& path) { _lightMap = loadTexture(path); }

Texture2D* Terrain::getDetailTexture(int index) const
{
    return index >= 0 && index < kMaxDetailMaps ? _detailTextures[index].get() : nullptr;
}

void Terrain::setLODDistance(float lod1, float lod2, float lod3)
{
    // draw goes one level coarser for each distance reached and stops at the first that is not, so
    // the values should ascend. With 64, 128 and 196, a distance of 130 gives level 2.
    _lodDistance[0] = lod1;
    _lodDistance[1] = lod2;
    _lodDistance[2] = lod3;
}

} // namespace cc
