// The atlas node: a node drawn from a grid of equal tiles of one texture.
// Real: the texture and its atlas (capacity = items to render), tile size,
// quads to draw, blend function after the texture; drawing: the first quads
// to draw of its atlas, tinted by the node's colour and opacity, in one
// triangles command. updateAtlasValues (subclasses) builds the quads; a
// plain atlas node has none.
#pragma once

#include <sys/types.h>

#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class AtlasNode : public Node {
public:
    // A script's item count is capped before the atlas is sized.
    static constexpr int kMaxItems = 1 << 16;

    static AtlasNode* create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender);

    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);
    virtual void updateAtlasValues() {}

    Texture2D* getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }
    void setTexture(Texture2D* texture);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // The quad of the tile at the index (counted along the texture's rows
    // of tiles from its top left) with its lower left corner at the point;
    // false for an index outside the texture's tiles.
    bool tileQuad(long index, const Vec2& at, V3F_C4B_T2F_Quad* quad) const;

    RefPtr<TextureAtlas> _textureAtlas;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    TrianglesCommand _trianglesCommand;
};

} // namespace cc
