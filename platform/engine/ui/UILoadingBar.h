// The progress bar: one image shown from its left or right end up to the
// percentage (0 to 100, clamped). Real: the image from a file or a sprite
// frame, the shown part (the texture rectangle cut to the percentage, or the
// preferred width with scale-9 on), the direction, cap insets.
#pragma once

#include "ui/UIScale9Sprite.h"
#include "ui/UIWidget.h"

#include <string>

namespace cc {
namespace ui {

class LoadingBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0);
    static Ref* createInstance();

    LoadingBar() = default;
    bool init() override;

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    ResourceData getRenderFile();

    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    Node* getVirtualRenderer() override { return _barRenderer; }
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;

private:
    // The renderer placed at the bar's start and cut to the percentage.
    void updateProgressBar();

    RefPtr<Scale9Sprite> _barRenderer; // protected child, held
    Direction _direction = Direction::LEFT;
    float _percent = 100;
    std::string _textureFile;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    Rect _barFullRect; // the whole image in its texture
    Rect _capInsets;
    bool _scale9Enabled = false;
};

} // namespace ui
} // namespace cc
