#include "2d/AtlasNode.h"

#include <algorithm>

#include "base/Autoreleased.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

AtlasNode* AtlasNode::create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender)
{
    auto* node = new AtlasNode();
    return autoreleasedIf(node, node->initWithTileFile(filename, tileWidth, tileHeight, itemsToRender));
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && !tile.empty() ? cache->addImage(tile) : nullptr;
    return texture && initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    if (!Node::init())
        return false;
    _itemWidth = std::max(tileWidth, 0);
    _itemHeight = std::max(tileHeight, 0);
    _textureAtlas = TextureAtlas::createWithTexture(texture, std::clamp(itemsToRender, 0, kMaxItems));
    setTexture(texture);
    _quadsToDraw = std::clamp(itemsToRender, 0, kMaxItems);
    return true;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        _textureAtlas = TextureAtlas::createWithTexture(texture, 0);
    else
        _textureAtlas->setTexture(texture);
    _blendFunc = texture && !texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                              : BlendFunc::ALPHA_PREMULTIPLIED;
}

} // namespace cc
