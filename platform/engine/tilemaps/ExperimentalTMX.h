// The experimental tile map: a map node and a layer node that holds its tile
// sprites as plain children (no batch). Real: the same reading, gids, edits
// and positions as the layer of module cc; the tile set given to setTileSet
// is kept (retained) and its texture used for the sprites made after; a show
// size (the window area the map is shown in) kept for scripts. Simplified:
// the show size does not cull drawing.
#pragma once

#include <cstdint>
#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "renderer/Texture2D.h"
#include "tilemaps/TMXTileGrid.h"
#include "tilemaps/TMXTiledMap.h"

namespace cc {

class Sprite;

namespace experimental {

class TMXLayer : public Node {
public:
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles() {}
    // Sets a sprite's rectangle, position and flips as the tile at pos with gid.
    void setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid);

    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr) const
    {
        return _grid.gidAt(tileCoordinate, flags);
    }
    void setTileGID(int gid, const Vec2& tileCoordinate);
    void setTileGID(int gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    Vec2 getPositionAt(const Vec2& tileCoordinate) const { return _grid.positionAt(tileCoordinate); }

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
    // Kept, and its image (when it loads) textures the sprites made after.
    void setTileSet(TMXTilesetInfo* info);
    Texture2D* getTexture() const { return _texture; }

    const TMXTileGrid& grid() const { return _grid; }
    // The tiles without a sprite, from the tile set's texture.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TMXTileGrid _grid;
    RefPtr<Texture2D> _texture;
    TMXTileDrawing _drawing;
};

class TMXTiledMap : public TMXMapNode {
public:
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);
    // A map of a file shown in a window area of the given size.
    static TMXTiledMap* createWithShowSize(const std::string& tmxFile, Size showSize);

    TMXLayer* getLayer(const std::string& layerName) const;
    void setShowWinSize(Size showSize) { _showWinSize = showSize; }
    const Size& getShowWinSize() const { return _showWinSize; }

protected:
    Node* makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
    const std::string* layerNameOf(Node* child) const override;

    Size _showWinSize;
};

} // namespace experimental
} // namespace cc
