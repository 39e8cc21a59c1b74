// A layer of a TMX tile map: a sprite batch node over the tile set's texture.
// Real: gids with flip bits, the sprite of a tile made on demand (and kept as
// the child tagged with the tile's index), edits of gids and flags, removal,
// positions for each orientation, properties; tiles without a sprite drawn
// from the tile set's texture (TMXTileDrawing).
#pragma once

#include <cstdint>
#include <string>

#include "2d/SpriteBatchNode.h"
#include "tilemaps/TMXTileGrid.h"

namespace cc {

class TMXLayer : public SpriteBatchNode {
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    // false when the tile set's image does not load.
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();
    void releaseMap() { _grid.release(); }

    // The sprite of a tile (null for an empty tile or a coordinate outside).
    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr) const
    {
        return _grid.gidAt(tileCoordinate, flags);
    }
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate) const { return _grid.positionAt(tileCoordinate); }
    // The layer's gids from its first tile; see TMXTileGrid::replace.
    bool setTiles(const uint32_t* gids, size_t count, size_t* failedIndex = nullptr);

    Value getProperty(const std::string& propertyName) const { return _grid.property(propertyName); }
    ValueMap& getProperties() { return _grid.properties; }
    void setProperties(const ValueMap& properties) { _grid.properties = properties; }
    const std::string& getLayerName() const { return _grid.name; }
    void setLayerName(const std::string& layerName) { _grid.name = layerName; }
    const Size& getLayerSize() const { return _grid.layerSize(); }
    void setLayerSize(const Size& size);
    const Size& getMapTileSize() const { return _grid.mapTileSize; }
    void setMapTileSize(const Size& size) { _grid.mapTileSize = size; }
    int getLayerOrientation() const { return _grid.orientation; }
    void setLayerOrientation(int orientation) { _grid.orientation = orientation; }
    TMXTilesetInfo* getTileSet() const { return _grid.tileset; }
    void setTileSet(TMXTilesetInfo* info) { _grid.tileset = info; }

    const TMXTileGrid& grid() const { return _grid; }
    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TMXTileDrawing _drawing;
    TMXTileGrid _grid;
};

} // namespace cc
