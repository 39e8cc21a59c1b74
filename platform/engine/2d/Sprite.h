// The sprite: a node that shows a rectangle of a texture, taken from an image
// file, a texture or a sprite frame. Real: texture, rect, rotated frames,
// flips, blend function (premultiplied or not, after the texture), anchor
// point, content size and offset from the frame, batch membership with its
// atlas index, centre rectangle, polygon data kept from a polygon; drawing:
// one quad of its texture rect with its colour, opacity, flips and blend
// function, stretched over a content size set apart from the frame's unless
// stretching is off; a frame shown by animation name and index.
// A sprite without a texture draws its rect as a solid box of its colour.
// A sprite in a batch node draws through the batch's atlas instead.
// A centre rectangle other than the whole image draws the sprite as nine
// slices (see 2d/NineSlice.h): nine quads built per draw, none kept; in a
// batch node the sprite draws as the plain quad.
// Simplified: polygons draw as the plain quad.
#pragma once

#include <sys/types.h>

#include <string>

#include "2d/AutoPolygon.h"
#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class SpriteBatchNode;
class SpriteFrame;
class TextureAtlas;

class Sprite : public Node {
public:
    // What the sprite was last made from (getResourceType).
    enum ResourceType { RESOURCE_NONE = 0, RESOURCE_IMAGE_FILE = 1, RESOURCE_FRAME_NAME = 2, RESOURCE_TEXTURE = 3,
                        RESOURCE_FRAME = 4 };
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    // A sprite of the polygon's image file (through the texture cache) and
    // rect, keeping the polygon data.
    static Sprite* create(const PolygonInfo& info);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    Sprite();
    ~Sprite() override;

    bool init() override;
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    bool initWithSpriteFrameName(const std::string& spriteFrameName);
    bool initWithFile(const std::string& filename);
    bool initWithPolygon(const PolygonInfo& info);
    bool initWithFile(const std::string& filename, const Rect& rect);

    // The image file through the director's texture cache; a file that does
    // not load leaves the texture as it was.
    virtual void setTexture(const std::string& filename);
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }

    // An unknown frame name, or a null frame, leaves the sprite as it was.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    // A new frame of the sprite's texture, rect, offset and size.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // The batch node lists the sprites it draws and clears this link when it
    // lets one go: a batch node that does not list the sprite is refused
    // (logged). Null leaves the batch.
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    // The centre rectangle of nine-slicing, from the image's top left:
    // normalized (0..1 of the image's size; the whole image by default, which
    // draws one quad) or in points of the image. Stretched over a larger
    // content size, the parts outside it keep their size in points.
    void setCenterRectNormalized(const Rect& rect);
    Rect getCenterRectNormalized() const { return _centerRectNormalized; }
    void setCenterRect(const Rect& rect);
    Rect getCenterRect() const;
    // With a content size set apart from the frame's, the picture is
    // stretched over the content size (on) or keeps the frame's size in
    // the middle of it (off).
    CC_FLAG(_stretchEnabled, StretchEnabled, true)

    // The polygon data the sprite was made with; empty otherwise.
    const PolygonInfo& getPolygonInfo() const { return _polyInfo; }
    void setPolygonInfo(const PolygonInfo& info) { _polyInfo = info; }

    int getResourceType() const { return _resourceType; }
    const std::string& getResourceName() const { return _resourceName; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The quad the sprite draws, in its own space, with its current colour.
    V3F_C4B_T2F_Quad getQuad() const;
    // In a batch node: writes the quad into its atlas slot, moved into the
    // batch's space by the transform, when the quad or the transform
    // changed since the last write (`moved` in: the parent's transform did;
    // out: this one's did), or `rewrite`; an empty quad while it or
    // (`hidden`) an ancestor is invisible. Returns whether it wrote.
    bool updateQuadInBatch(V3F_C4B_T2F_Quad* slot, const Mat4& toBatch, bool* moved, bool rewrite, bool hidden);
    // Whether its batch node draws it from the atlas.
    bool drawnByBatch() const;

    // A batched sprite's sprite children leave the batch's atlas with it.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    std::string getDescription() const override;

protected:
    void updateBlendFunc();
    void setResource(int type, const std::string& name);

private:
    // What the drawn quad is made from: while it stays equal the command
    // keeps its quad.
    struct QuadSource {
        const Texture2D* texture = nullptr;
        int textureWide = 0;
        int textureHigh = 0;
        bool premultiplied = false;
        bool rotated = false;
        bool flippedX = false;
        bool flippedY = false;
        bool opacityModifyRGB = false;
        Rect rect;
        Vec2 offset;
        Color4B color;
        Size content, frame;
        bool stretched = true;
        bool operator==(const QuadSource& o) const;
    };
    QuadSource quadSource(const Texture2D* drawn) const;
    // Brings the command's quad (in the sprite's own space) up to date with
    // the texture drawn; true when it changed. Null without a texture to draw.
    Texture2D* refreshQuad(bool* changed);
    // The quad as drawn: without a texture, a solid box on the white pixel.
    V3F_C4B_T2F_Quad drawnQuad() const;
    // The size of the image the centre rectangle refers to: the frame's.
    const Size& imageSize() const;
    bool slicesCenter() const;
    void drawSliced(Renderer* renderer, const Mat4& transform);

protected:
    // What a draw reads and writes, side by side after the node's fields.
    RefPtr<Texture2D> _texture;
    Rect _rect;
    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _offsetPosition;
    Size _frameSize; // the untrimmed size of the texture rect or frame
    TrianglesCommand _trianglesCommand;

private:
    QuadSource _quadSource;
    bool _quadBuilt = false;

protected:
    Vec2 _unflippedOffsetPositionFromCenter;
    SpriteBatchNode* _batchNode = nullptr; // not retained: the batch node lists the sprite
    RefPtr<TextureAtlas> _textureAtlas;    // the batch node's, or a script's
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    bool _dirty = false;
    Rect _centerRectNormalized{0, 0, 1, 1};
    PolygonInfo _polyInfo;
    int _resourceType = RESOURCE_NONE;
    std::string _resourceName;
};

} // namespace cc
