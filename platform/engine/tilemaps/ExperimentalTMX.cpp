/*
 * Builds a tile map whose layers are plain nodes. An edit goes into the layer's tile grid first,
 * and the tile's sprite is refreshed only when the grid accepts it. Fetching a sprite and drawing
 * both work from the same grid and texture, so a layer has to be initialised with a loadable tile
 * set before use. The map class leaves loading to its base and plugs in its own layer type through
 * two overrides, on which the cast in the lookup by name depends.
 */
#include "tilemaps/ExperimentalTMX.h"

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/TextureCache.h"

namespace cc {
namespace experimental {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    auto* layer = new TMXLayer();
    return autoreleasedIf(layer, layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo));
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    Texture2D* texture = tilesetTexture(tilesetInfo);
    // Input is checked before the grid or the texture is assigned, so a refused layer has taken
    // over nothing. The tile set's image is the first condition: without it the node is not even
    // initialised.
    if (!texture || !layerInfo || !mapInfo || !Node::init())
        return false;
    _texture = texture;
    _grid.assign(tilesetInfo, layerInfo, mapInfo);
    setOpacity(layerInfo->getOpacity());
    setVisible(layerInfo->isVisible());
    // Layer offsets in TMX count downwards and node positions upwards: an offset of (10, 20)
    // places the layer at (10, -20).
    setPosition(Vec2(layerInfo->getOffset().x, -layerInfo->getOffset().y));
    setContentSize(_grid.contentSize());
    return true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info)
{
    _grid.tileset = info;
    // When the new image does not load, the grid still has the new tile set while the earlier
    // texture stays in use.
    if (Texture2D* texture = tilesetTexture(info))
        _texture = texture;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid)
{
    if (sprite)
        _grid.place(sprite, pos, gid);
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate)
{
    return _grid.spriteAt(this, _texture, tileCoordinate);
}

void TMXLayer::setTileGID(int gid, const Vec2& tileCoordinate)
{
    setTileGID(gid, tileCoordinate, static_cast<TMXTileFlags>(uint32_t(gid) & TMXTileFlipBits));
}

void TMXLayer::setTileGID(int gid, const Vec2& tileCoordinate, TMXTileFlags flags)
{
    // Cast to unsigned, a negative gid would become a huge one with its top bits read as flags: -1
    // would turn into 0xFFFFFFFF.
    if (gid < 0) {
        log("TMX: gid %d refused", gid);
        return;
    }
    if (_grid.store(tileCoordinate, uint32_t(gid), flags))
        _grid.refreshSprite(this, tileCoordinate);
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate)
{
    if (_grid.indexOf(tileCoordinate) >= 0 && _grid.store(tileCoordinate, 0, 0))
        _grid.refreshSprite(this, tileCoordinate);
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // Colours already multiplied by alpha must not be multiplied again when blended.
    const BlendFunc blend = _texture && _texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                          : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _drawing.draw(renderer, this, _grid, _texture, blend, Color4B(_displayedColor, _displayedOpacity), transform);
}

void TMXLayer::setLayerSize(const Size& size)
{
    // An accepted resize drops all children, so sprites fetched earlier leave the layer and have
    // to be fetched again.
    if (_grid.resize(size)) {
        removeAllChildrenWithCleanup(true);
        setContentSize(_grid.contentSize());
    }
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

TMXTiledMap* TMXTiledMap::createWithShowSize(const std::string& tmxFile, Size showSize)
{
    TMXTiledMap* map = create(tmxFile);
    if (map)
        map->setShowWinSize(showSize);
    return map;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    // The cast holds because makeLayer builds this layer type and layerNameOf gives a name only to
    // nodes of it. Change the three together.
    return static_cast<TMXLayer*>(findLayer(layerName));
}

Node* TMXTiledMap::makeLayer(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    return TMXLayer::create(tileset, layerInfo, mapInfo);
}

const std::string* TMXTiledMap::layerNameOf(Node* child) const
{
    auto* layer = dynamic_cast<TMXLayer*>(child);
    return layer ? &layer->getLayerName() : nullptr;
}

} // namespace experimental
} // namespace cc
