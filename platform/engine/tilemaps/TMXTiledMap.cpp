/*
 * Turns TMX map data into a node tree. Both init paths read a TMXMapInfo and pass it to
 * buildWithMapInfo, which copies the map-wide data, picks a tile set for each layer record and
 * asks the subclass's makeLayer for a node. Later lookups by layer name go through the children
 * and layerNameOf, so they reflect the layers attached at that moment rather than the list in the
 * file.
 */
#include "tilemaps/TMXTiledMap.h"

#include <algorithm>

#include "base/Autoreleased.h"
#include "tilemaps/TMXLayer.h"

namespace cc {

// Tries the tile sets from last to first and takes the first match, which relies on them being
// listed by rising first gid. With first gids 1 and 101, a layer holding 5 and 120 gets the second
// set, because 120 reaches 101; a layer holding only 5 gets the first.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        const uint32_t first = (*it)->getFirstGid();
        for (uint32_t raw : layerInfo->getTiles()) {
            // The flip bits must go before the comparison: they sit above the id, so a flipped
            // tile would otherwise pass for a huge gid and match the last set.
            const uint32_t gid = raw & TMXTileIdMask;
            if (gid != 0 && gid >= first)
                return *it;
        }
    }
    return nullptr;
}

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    auto* map = new TMXTiledMap();
    return autoreleasedIf(map, map->initWithTMXFile(tmxFile));
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    auto* map = new TMXTiledMap();
    return autoreleasedIf(map, map->initWithXML(tmxString, resourcePath));
}

bool TMXMapNode::initWithTMXFile(const std::string& tmxFile)
{
    if (tmxFile.empty() || !Node::init())
        return false;
    RefPtr<TMXMapInfo> info = TMXMapInfo::create(tmxFile);
    if (!info)
        return false;
    // Stored only once the map has been read; a map made from XML text leaves it empty.
    _tmxFile = tmxFile;
    return buildWithMapInfo(info, true);
}

bool TMXMapNode::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    if (!Node::init())
        return false;
    RefPtr<TMXMapInfo> info = TMXMapInfo::createWithXML(tmxString, resourcePath);
    return info && buildWithMapInfo(info, true);
}

bool TMXMapNode::buildWithMapInfo(TMXMapInfo* mapInfo, bool ownInfo)
{
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    int number = 0;
    Size content;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
        if (!tileset) { // a layer without tiles draws from the first tile set
            const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
            tileset = tilesets.empty() ? nullptr : tilesets.at(0);
        }
        if (!tileset) {  // the map has no tile set: an empty layer has nothing to draw
            const auto& gids = layerInfo->getTiles();
            if (std::any_of(gids.begin(), gids.end(), [](uint32_t raw) { return (raw & TMXTileIdMask) != 0; }))
                log("TMX: layer %s left out: the map has no tile set for its tiles", layerInfo->getName().c_str());
            continue;
        }
        // Must be set before makeLayer, where the layer takes its gids. Read the record's tiles
        // above this point, since afterwards they may have been moved out.
        layerInfo->setTilesHandedOver(ownInfo);
        Node* layer = makeLayer(tileset, layerInfo, mapInfo);
        if (!layer) {
            log("TMX: layer %s left out: its tile set image does not load", layerInfo->getName().c_str());
            continue;
        }
        addChild(layer, number, number);
        // Counts only the layers that were added, so tags stay consecutive: if the second of three
        // is left out, the others get 0 and 1.
        ++number;
        const Size& size = layer->getContentSize();
        // Width and height grow separately: layers of 320x100 and 200x240 give a map of 320x240.
        content = Size(std::max(content.width, size.width), std::max(content.height, size.height));
    }
    setContentSize(content);
    return true;
}

Node* TMXMapNode::findLayer(const std::string& layerName) const
{
    // With duplicate names, the first match in child order wins.
    for (Node* child : getChildren())
        if (const std::string* name = layerNameOf(child))
            if (*name == layerName)
                return child;
    return nullptr;
}

int TMXMapNode::getLayerNum() const
{
    int count = 0;
    for (Node* child : getChildren())
        count += layerNameOf(child) != nullptr;
    return count;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    // The cast fits because layerNameOf gives a name only for TMXLayer children; a null result
    // stays null.
    return static_cast<TMXLayer*>(findLayer(layerName));
}

Node* TMXTiledMap::makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer)
        layer->setupTiles();
    return layer;
}

const std::string* TMXTiledMap::layerNameOf(Node* child) const
{
    auto* layer = dynamic_cast<TMXLayer*>(child);
    return layer ? &layer->getLayerName() : nullptr;
}

TMXObjectGroup* TMXMapNode::getObjectGroup(const std::string& groupName) const
{
    for (TMXObjectGroup* group : _objectGroups)
        if (group->getGroupName() == groupName)
            return group;
    return nullptr;
}

Value TMXMapNode::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

Value TMXMapNode::getPropertiesForGID(int gid) const
{
    // The gid is used as the key unchanged, so flip bits have to be masked off by the caller.
    auto it = _tileProperties.find(gid);
    return it != _tileProperties.end() ? it->second : Value();
}

std::string TMXMapNode::getDescription() const
{
    return "<TMX map | Tag = " + std::to_string(getTag()) + ", Layers = " + std::to_string(getLayerNum()) + ">";
}

} // namespace cc
