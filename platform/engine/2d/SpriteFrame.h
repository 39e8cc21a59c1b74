// The sprite frame: a rectangle of a texture with its offset, original size,
// rotation flag, anchor point and centre rectangle. Real: every property and
// the texture, loaded through the director's texture cache on first use when
// the frame names a file. Simplified: the content scale factor is 1, so the
// sizes in pixels equal those in points.
#pragma once

#include <string>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Math.h"
#include "renderer/Texture2D.h"

namespace cc {

class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    SpriteFrame();

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize);

    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    const Rect& getRectInPixels() const { return _rect; }
    void setRectInPixels(const Rect& rect) { _rect = rect; }
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    const Vec2& getOffsetInPixels() const { return _offset; }
    void setOffsetInPixels(const Vec2& offset) { _offset = offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }
    const Size& getOriginalSizeInPixels() const { return _originalSize; }
    void setOriginalSizeInPixels(const Size& size) { _originalSize = size; }

    // Unset until a script or a frame list gives one.
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint);
    bool hasAnchorPoint() const { return _hasAnchorPoint; }

    // The centre rectangle of nine-slicing, in points; the whole rect when unset.
    Rect getCenterRect() const { return _hasCenterRect ? _centerRect : _rect; }
    void setCenterRectInPixels(const Rect& rect);
    bool hasCenterRect() const { return _hasCenterRect; }

    // The texture given, else the one of the file (null when it cannot load).
    Texture2D* getTexture();
    void setTexture(Texture2D* texture) { _texture = texture; }
    const std::string& getTextureFilename() const { return _textureFilename; }

    SpriteFrame* clone() const;

private:
    RefPtr<Texture2D> _texture;
    std::string _textureFilename;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
    Vec2 _anchorPoint;
    bool _hasAnchorPoint = false;
    Rect _centerRect;
    bool _hasCenterRect = false;
};

} // namespace cc
