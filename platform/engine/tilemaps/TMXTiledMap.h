// The TMX tile map node: reads a map file or text and adds one layer node per
// layer of the map (tag and local order = the layer's number), keeping the
// object groups, properties and tile properties. Real: each layer takes the
// last tile set whose first gid is at or below a gid of the layer; a layer
// whose tile set image does not load is left out with a logged error, and
// so is one of a map without tile sets (silently when it holds no tiles).
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Field.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "tilemaps/TMXMapInfo.h"

namespace cc {

class TMXLayer;
class TMXTilesetInfo;

// The tile set a layer draws from: the last whose first gid is at or below
// one of the layer's gids; null for a layer without tiles.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

// What both map nodes (this module's and the experimental one) share: the
// map read into layers made by the subclass, groups and properties.
class TMXMapNode : public Node {
public:
    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    int getLayerNum() const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    Value getProperty(const std::string& propertyName) const;
    // The properties of a tile; the null value when it has none.
    Value getPropertiesForGID(int gid) const;
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    CC_FIELD_REF(Size, _mapSize, MapSize, {})
    CC_FIELD_REF(Size, _tileSize, TileSize, {})
    CC_FIELD(int, _mapOrientation, MapOrientation, TMXOrientationOrthogonal)
    const std::string& getResourceFile() const { return _tmxFile; }

    std::string getDescription() const override;

protected:
    // ownInfo: the map read the info for itself, and its layers may take
    // the tiles out of it.
    bool buildWithMapInfo(TMXMapInfo* mapInfo, bool ownInfo = false);
    // The layer node of a layer record; null when it cannot be made.
    virtual Node* makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) = 0;
    // The name of a child that is a layer node; null for other children.
    virtual const std::string* layerNameOf(Node* child) const = 0;
    Node* findLayer(const std::string& layerName) const;

    std::string _tmxFile;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
    Vector<TMXObjectGroup*> _objectGroups;
};

class TMXTiledMap : public TMXMapNode {
public:
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXLayer* getLayer(const std::string& layerName) const;

protected:
    Node* makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
    const std::string* layerNameOf(Node* child) const override;
};

} // namespace cc
