// The sprite batch node: sprites of one texture kept in one texture atlas.
// Real: only sprites of the batch's texture join it; each child sprite (and
// its sprite children) gets an atlas index in drawing order; capacity grows
// as sprites join; the blend function follows the texture. The atlas holds
// each sprite's quad in the batch's space: a visit rewrites only the quads
// of sprites that moved or changed, and the batch draws them all with one
// command. Simplified: the sprites' own camera masks and global z orders
// are not looked at (the batch's are), nor non-sprite nodes under them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class Sprite;
class Texture2D;

class SpriteBatchNode : public Node {
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* createWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);

    SpriteBatchNode();
    ~SpriteBatchNode() override;

    bool init() override;
    bool initWithTexture(Texture2D* tex, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    ssize_t getCapacity() const { return _textureAtlas ? _textureAtlas->getCapacity() : 0; }

    // Children must be sprites of the batch's texture; others are refused.
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;

    void appendChild(Sprite* sprite);
    void removeChildAtIndex(ssize_t index, bool doCleanup);
    void removeSpriteFromAtlas(Sprite* sprite);
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int aTag);
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    void increaseAtlasCapacity();
    void reserveCapacity(ssize_t newCapacity);
    void reorderBatch(bool reorder);

    // Files the sprite (the batch itself, or one of its descendants: another
    // is refused) and its sprite children in drawing order from index on;
    // returns the index after them.
    ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    ssize_t atlasIndexForChild(Sprite* sprite, int z);

    // Whether the batch draws its sprites from the atlas (a tile layer's
    // sprites draw themselves).
    bool drawsQuads() const { return _drawsQuads; }

    // The sprites in atlas order.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }
    bool listsDescendant(const Sprite* sprite) const;

    std::string getDescription() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    using Node::visit;

protected:
    bool accepts(Node* child) const;
    // True when node is listed by the batch or, below it, by one of its
    // descendants.
    bool descendsFromThis(const Node* node) const;
    ssize_t fileInOrder(Sprite* parent, ssize_t index);
    void updateAtlasIndexes();
    void updateBlendFunc();
    // The quads of the sprite and its sprite children, in atlas order.
    void updateQuads(Sprite* sprite, const Mat4* parentToBatch, bool parentMoved, bool hidden,
                     V3F_C4B_T2F_Quad* quads, size_t count);

    RefPtr<TextureAtlas> _textureAtlas;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<Sprite*> _descendants; // not retained: children or their children
    bool _reorderChildDirty = false;
    bool _drawsQuads = true;
    bool _rewriteQuads = true; // atlas indexes changed: every quad is written anew
    TrianglesCommand _command;
};

} // namespace cc
