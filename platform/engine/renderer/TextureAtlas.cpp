/*
 * Keeps the quads of one texture under a capacity that the total never exceeds. Storage grows on
 * demand in updateQuad and editQuads, so it can hold fewer quads than the capacity or the total.
 */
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
    _quads.clear();
    return resizeCapacity(capacity);
}

bool TextureAtlas::resizeCapacity(ssize_t capacity)
{
    _capacity = std::max<ssize_t>(capacity, 0);
    _totalQuads = std::min(_totalQuads, _capacity);
    if (static_cast<ssize_t>(_quads.size()) > _capacity)
        _quads.resize(static_cast<size_t>(_capacity));
    return true;
}

void TextureAtlas::setTotalQuads(ssize_t quads) { _totalQuads = std::clamp<ssize_t>(quads, 0, _capacity); }

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad& quad, ssize_t index)
{
    if (index < 0 || index >= _capacity)
        return;
    const auto at = static_cast<size_t>(index);
    if (_quads.size() <= at)
        _quads.resize(at + 1);
    _quads[at] = quad;
    // With a total of 5, rewriting quad 2 leaves it at 5, while writing quad 7 raises it to 8.
    _totalQuads = std::max(_totalQuads, index + 1);
}

V3F_C4B_T2F_Quad* TextureAtlas::editQuads(size_t count)
{
    if (count == 0 || static_cast<ssize_t>(count) > _capacity)
        return nullptr;
    if (_quads.size() < count)
        _quads.resize(count);
    // The total is unchanged, and the pointer is good only until the storage is next resized.
    return _quads.data();
}

} // namespace cc
