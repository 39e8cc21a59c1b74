/*
 * Makes a temporary sprite from a file or a cached frame and passes its sprite frame on, so both
 * kinds of image take one path into the renderer. A null renderer or an image that cannot be made
 * gives false before the renderer is changed.
 */
#include "ui/UIImageLoad.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"

namespace cc {
namespace ui {

namespace {

Sprite* source(const std::string& name, Widget::TextureResType kind)
{
    if (name.empty())
        return nullptr;
    return kind == Widget::TextureResType::PLIST ? Sprite::createWithSpriteFrameName(name) : Sprite::create(name);
}

} // namespace

bool loadImage(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType kind, const Rect& capInsets)
{
    Sprite* image = source(name, kind);
    if (!renderer || !image)
        return false;
    // A packed frame can be turned or trimmed, so its rotation, offset and original size go along
    // with the rectangle.
    SpriteFrame* frame = image->getSpriteFrame();
    return renderer->updateWithSprite(image, frame->getRect(), frame->isRotated(), frame->getOffset(),
                                      frame->getOriginalSize(), capInsets);
}

bool loadImage(Sprite* renderer, const std::string& name, Widget::TextureResType kind)
{
    Sprite* image = source(name, kind);
    if (!renderer || !image)
        return false;
    renderer->setSpriteFrame(image->getSpriteFrame());
    return true;
}

} // namespace ui
} // namespace cc
