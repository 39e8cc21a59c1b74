/*
 * Draws a node from quads cut out of a regular tile grid on one texture. Initialisation loads the
 * texture, sizes the atlas and picks the blend mode; subclasses then fill the atlas, with
 * tileQuad() turning a tile index into corner positions and texture coordinates. draw() copies the
 * leading quads into the node's own triangles command, tints them and queues that command. The
 * atlas holds the texture, so both initialisation and setTexture() have to keep the two together.
 */
#include "2d/AtlasNode.h"

#include <algorithm>

#include "2d/Director.h"
#include "base/Autoreleased.h"
#include "renderer/Renderer.h"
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
    // A missing texture cache, an empty name and a failed load all end as a null texture, and then
    // initialisation fails before the node is touched.
    Texture2D* texture = cache && !tile.empty() ? cache->addImage(tile) : nullptr;
    return texture && initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    if (!Node::init())
        return false;
    // Negative sizes are stored as 0, which tileQuad() later refuses, so no division by a tile
    // size of zero can occur.
    _itemWidth = std::max(tileWidth, 0);
    _itemHeight = std::max(tileHeight, 0);
    // The atlas must exist before setTexture() is called, which would otherwise create one with a
    // capacity of 0. The clamp keeps the count between 0 and kMaxItems.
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
    // The blend function has to agree with how the texture's colours are stored. A null texture
    // gets the premultiplied one and leaves _opacityModifyRGB as it was.
    _blendFunc = texture && !texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                              : BlendFunc::ALPHA_PREMULTIPLIED;
    if (texture)
        _opacityModifyRGB = texture->hasPremultipliedAlpha();
}

bool AtlasNode::tileQuad(long index, const Vec2& at, V3F_C4B_T2F_Quad* quad) const
{
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0 || index < 0)
        return false;
    const int wide = texture->getPixelsWide(), high = texture->getPixelsHigh();
    // Only whole tiles count: a texture 100 pixels wide with 32-pixel tiles has 3 columns, and the
    // last 4 pixels are never used.
    const long columns = wide / _itemWidth, rows = high / _itemHeight;
    // Ruling out zero columns here also protects the division and remainder by columns below.
    if (columns <= 0 || index >= columns * rows)
        return false;
    const float w = static_cast<float>(_itemWidth), h = static_cast<float>(_itemHeight);
    // In a 100 by 64 texture with 32-pixel tiles, index 4 is column 1 of row 1: left 0.32, right
    // 0.64, top 0.5, bottom 1.
    const float left = static_cast<float>(index % columns) * w / static_cast<float>(wide);
    const float right = left + w / static_cast<float>(wide);
    const float top = static_cast<float>(index / columns) * h / static_cast<float>(high);
    const float bottom = top + h / static_cast<float>(high);
    // Texture coordinates grow downwards while node positions grow upwards, so the lower corners
    // take the larger vertical coordinate.
    quad->bl = {Vec3(at.x, at.y, 0), Color4B::WHITE, Tex2F(left, bottom)};
    quad->br = {Vec3(at.x + w, at.y, 0), Color4B::WHITE, Tex2F(right, bottom)};
    quad->tl = {Vec3(at.x, at.y + h, 0), Color4B::WHITE, Tex2F(left, top)};
    quad->tr = {Vec3(at.x + w, at.y + h, 0), Color4B::WHITE, Tex2F(right, top)};
    return true;
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    Texture2D* texture = getTexture();
    if (!renderer || !texture || !_textureAtlas)
        return;
    const std::vector<V3F_C4B_T2F_Quad>& quads = _textureAtlas->getQuads();
    // A negative count is raised to 0 before the cast, which would otherwise make it huge. The
    // count is also held to the atlas's total and to the quads really stored.
    const size_t count = std::min({static_cast<size_t>(std::max<ssize_t>(_quadsToDraw, 0)),
                                   static_cast<size_t>(_textureAtlas->getTotalQuads()), quads.size()});
    if (count == 0)
        return;
    Color4B color(_displayedColor, _displayedOpacity);
    // For premultiplied textures the tint must be scaled by its alpha as well: red 200 at alpha
    // 128 becomes 200 * 128 / 255 = 100.
    if (_opacityModifyRGB)
        color = Color4B(static_cast<GLubyte>(color.r * color.a / 255), static_cast<GLubyte>(color.g * color.a / 255),
                        static_cast<GLubyte>(color.b * color.a / 255), color.a);
    std::vector<V3F_C4B_T2F>& corners = _trianglesCommand.editQuads();
    corners.clear();
    for (size_t i = 0; i < count; ++i) {
        const V3F_C4B_T2F_Quad& quad = quads[i];
        // Colours stored in the quads are replaced by the node's tint, so a change of colour or
        // opacity needs no rebuild of the atlas.
        for (const V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
            corners.push_back({corner->vertices, color, corner->texCoords});
    }
    _trianglesCommand.setMaterial(texture, _blendFunc, _glProgram, _glProgramState);
    _trianglesCommand.reinit(_globalZOrder, transform);
    renderer->addCommand(&_trianglesCommand, this);
}

} // namespace cc
