// The nine-slice sprite: a sprite whose image is cut by its cap insets into
// four corners that keep their size, four edges that stretch along one axis
// and a centre that stretches along both, to fill the preferred size. Real:
// texture and frame sources, original and preferred size, cap insets and the
// four insets derived from them, the nine slice rectangles, the simple and
// sliced rendering types, all drawn as one triangles command of the pieces;
// the gray state draws the picture's luminance with the gray program.
#pragma once

#include "2d/NineSlice.h"
#include "2d/Sprite.h"
#include "base/Field.h"

#include <string>

namespace cc {

class SpriteFrame;

namespace ui {

class Scale9Sprite : public Sprite {
public:
    enum class State { NORMAL, GRAY };
    enum class RenderingType { SIMPLE, SLICE };

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);

    Scale9Sprite() = default;

    bool init() override;
    // The sprite's texture and rectangle; a null sprite leaves the image empty.
    bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
              const Rect& capInsets);
    using Sprite::initWithFile;
    bool initWithFile(const Rect& capInsets, const std::string& file);
    bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    using Sprite::initWithSpriteFrame;
    bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    using Sprite::initWithSpriteFrameName;
    bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);

    // Takes the sprite's texture; false for a null sprite. A zero rectangle
    // is the sprite's own, a zero original size the rectangle's.
    bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                          const Size& originalSize, const Rect& capInsets);
    using Sprite::setSpriteFrame;
    void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    // A new nine-slice sprite of the same image with other cap insets.
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;
    // Gives `copy` this sprite's image, sizes, insets, state and type.
    void copyTo(Scale9Sprite* copy) const;
    // Drops the image: the sprite shows nothing until it gets a new one.
    void resetRender();
    // The sprite that shows the image: the nine-slice sprite itself.
    Sprite* getSprite() { return this; }

    // The centre rectangle of the original image (origin at its top left);
    // a zero rectangle stands for the middle third on each axis. Insets that
    // reach past the image are narrowed to a band at its middle.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setInsetLeft(float inset);
    void setInsetTop(float inset);
    void setInsetRight(float inset);
    void setInsetBottom(float inset);
    float getInsetLeft() const { return _capInsets.origin.x; }
    float getInsetTop() const { return _capInsets.origin.y; }
    float getInsetRight() const { return _originalSize.width - _capInsets.origin.x - _capInsets.size.width; }
    float getInsetBottom() const { return _originalSize.height - _capInsets.origin.y - _capInsets.size.height; }

    // The size the sprite fills: its content size.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return _contentSize; }
    const Size& getOriginalSize() const { return _originalSize; }

    CC_FIELD(State, _state, State, State::NORMAL)
    CC_FIELD(RenderingType, _renderingType, RenderingType, RenderingType::SLICE)
    CC_FLAG(_scale9Enabled, Scale9Enabled, true)

    // Where slice `index` (0 to 8, rows from the top, left to right) lies in
    // node space; the whole content rectangle for index 0 when the sprite
    // does not slice (scale-9 off or simple rendering), else empty.
    Rect getSliceRect(int index) const;

    // Each slice shows its piece of the image, cut at the cap insets.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

private:
    NineSliceInsets insets() const;
    // After the image changed: the original size and the insets again.
    void takeImage(const Size& originalSize, const Rect& capInsets);

    Size _originalSize;
    Rect _capInsets;
};

} // namespace ui
} // namespace cc
