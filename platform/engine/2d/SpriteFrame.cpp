/*
 * Describes a rectangle of a texture together with its rotation, offset, untrimmed size and
 * optional anchor point and centre rectangle. The texture is either given outright or named by a
 * file, which is loaded through the director's cache when getTexture first needs it. The create
 * functions and shorter initializers all end in the five-argument initWithTexture, which sets the
 * shared fields.
 */
#include "2d/SpriteFrame.h"

#include "2d/Director.h"
#include "base/Autoreleased.h"
#include "renderer/TextureCache.h"

namespace cc {

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    auto* frame = new SpriteFrame();
    return autoreleasedIf(frame, frame->initWithTextureFilename(filename, rect));
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize)
{
    auto* frame = new SpriteFrame();
    return autoreleasedIf(frame, frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize));
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    auto* frame = new SpriteFrame();
    return autoreleasedIf(frame, frame->initWithTexture(texture, rect));
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    auto* frame = new SpriteFrame();
    return autoreleasedIf(frame, frame->initWithTexture(texture, rect, rotated, offset, originalSize));
}

SpriteFrame::SpriteFrame() = default;

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // The short form stands for an untrimmed frame: no offset, and an original size equal to the
    // rect's.
    return initWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    _texture = texture;
    // Drops an earlier file name, so that getTexture cannot load that file for a frame set up anew
    // with a null texture.
    _textureFilename.clear();
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect)
{
    return initWithTextureFilename(filename, rect, false, Vec2::ZERO, rect.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    // Has to run before the name is stored, because it clears it. The result is true even for a
    // file that does not exist, as nothing is loaded yet.
    initWithTexture(nullptr, rect, rotated, offset, originalSize);
    _textureFilename = filename;
    return true;
}

void SpriteFrame::setAnchorPoint(const Vec2& anchorPoint)
{
    _anchorPoint = anchorPoint;
    // The flag tells an anchor point that was set from the default value.
    _hasAnchorPoint = true;
}

void SpriteFrame::setCenterRectInPixels(const Rect& rect)
{
    _centerRect = rect;
    _hasCenterRect = true;
}

Texture2D* SpriteFrame::getTexture()
{
    // A failed load leaves the texture null, so the next call tries again.
    if (!_texture && !_textureFilename.empty()) {
        if (TextureCache* cache = Director::getInstance()->getTextureCache())
            _texture = cache->addImage(_textureFilename);
    }
    return _texture;
}

SpriteFrame* SpriteFrame::clone() const
{
    auto* copy = new SpriteFrame();
    copy->initWithTextureFilename(_textureFilename, _rect, _rotated, _offset, _originalSize);
    // Assigned after the initializer, which nulls the texture. The copy shares a loaded texture;
    // if none is loaded yet, it keeps the file name and loads on demand.
    copy->_texture = _texture;
    copy->_anchorPoint = _anchorPoint;
    copy->_hasAnchorPoint = _hasAnchorPoint;
    copy->_centerRect = _centerRect;
    copy->_hasCenterRect = _hasCenterRect;
    // The caller has to retain the copy to keep it.
    copy->autorelease();
    return copy;
}

} // namespace cc
