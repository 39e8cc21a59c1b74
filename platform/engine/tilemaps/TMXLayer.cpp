/*
 * Keeps one layer of tiles as a batch node: the grid holds the gids, and the batch holds just the
 * sprites asked for. Single edits and whole replacements follow one path, storing in the grid
 * first and refreshing sprites only if that succeeds. Initialisation fills the grid before the
 * batch, because the batch's first capacity comes from the tile count.
 */
#include "tilemaps/TMXLayer.h"

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/TextureCache.h"

namespace cc {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    auto* layer = new TMXLayer();
    return autoreleasedIf(layer, layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo));
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    Texture2D* texture = tilesetTexture(tilesetInfo);
    if (!texture || !layerInfo || !mapInfo)
        return false;
    // The layer draws its tiles itself; the sprites made for tiles draw alone.
    _drawsQuads = false;
    _grid.assign(tilesetInfo, layerInfo, mapInfo);
    // Room for about a third of the tiles as sprites: 1000 tiles give 351. The added one keeps the
    // capacity above zero for an empty layer.
    const ssize_t capacity = ssize_t(_grid.tileCount() * 35 / 100 + 1);
    if (!initWithTexture(texture, capacity))
        return false;
    setOpacity(layerInfo->getOpacity());
    setVisible(layerInfo->isVisible());
    setPosition(Vec2(layerInfo->getOffset().x, -layerInfo->getOffset().y));
    setContentSize(_grid.contentSize());
    return true;
}

void TMXLayer::setupTiles()
{
    size_t used = 0;
    // The mask takes the flag bits away, so a gid with flags but no id counts as empty. Capacity
    // is only ever raised here, to fit a sprite for each filled tile.
    for (size_t i = 0; i < _grid.tileCount(); ++i)
        used += (_grid.rawAt(i) & TMXTileIdMask) != 0;
    if (ssize_t(used) > getCapacity())
        reserveCapacity(ssize_t(used));
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate)
{
    return _grid.spriteAt(this, getTexture(), tileCoordinate);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate)
{
    setTileGID(gid, tileCoordinate, static_cast<TMXTileFlags>(gid & TMXTileFlipBits));
}

// A gid the grid refuses leaves the sprite as it was.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags)
{
    if (_grid.store(tileCoordinate, gid, flags))
        _grid.refreshSprite(this, tileCoordinate);
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate)
{
    // Gid 0 without flags is the empty tile. The index is tested first, so a coordinate outside
    // the layer does not reach store.
    if (_grid.indexOf(tileCoordinate) >= 0 && _grid.store(tileCoordinate, 0, 0))
        _grid.refreshSprite(this, tileCoordinate);
}

bool TMXLayer::setTiles(const uint32_t* gids, size_t count, size_t* failedIndex)
{
    if (!_grid.replace(gids, count, failedIndex))
        return false;
    // The loop runs over a copy of the child list, so a refresh may change the children without
    // upsetting it. A tile's sprite has the tile's index as its tag; children with a negative tag
    // are passed over.
    for (Node* child : Vector<Node*>(getChildren()))
        if (child->getTag() >= 0)
            _grid.refreshSprite(this, _grid.coordinateOf(size_t(child->getTag())));
    return true;
}

void TMXLayer::setLayerSize(const Size& size)
{
    if (_grid.resize(size)) {
        removeAllChildrenWithCleanup(true);
        setContentSize(_grid.contentSize());
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    _drawing.draw(renderer, this, _grid, getTexture(), getBlendFunc(), Color4B(_displayedColor, _displayedOpacity),
                  transform);
}

std::string TMXLayer::getDescription() const
{
    return "<TMXLayer | tag = " + std::to_string(getTag()) + ", name = " + _grid.name + ">";
}

} // namespace cc
