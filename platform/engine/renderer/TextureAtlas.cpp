#include "renderer/TextureAtlas.h"

#include <algorithm>

#include "base/Autoreleased.h"

namespace cc {

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    auto* atlas = new TextureAtlas();
    return autoreleasedIf(atlas, atlas->initWithTexture(texture, capacity));
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    _texture = texture;
    _totalQuads = 0;
    return resizeCapacity(capacity);
}

bool TextureAtlas::resizeCapacity(ssize_t capacity)
{
    _capacity = std::max<ssize_t>(capacity, 0);
    _totalQuads = std::min(_totalQuads, _capacity);
    return true;
}

void TextureAtlas::setTotalQuads(ssize_t quads) { _totalQuads = std::clamp<ssize_t>(quads, 0, _capacity); }

} // namespace cc
