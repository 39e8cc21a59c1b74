// The picture widget: one image in a nine-slice renderer. Real: the image
// from a file or a sprite frame, its size as the widget's (or stretched to
// the widget's with scale-9 on or the size kept), cap insets, a texture
// rectangle, flips and the blend function.
#pragma once

#include "2d/LabelProtocol.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIWidget.h"

#include <string>

namespace cc {
namespace ui {

class ImageView : public Widget, public BlendProtocol {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    ImageView() = default;
    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // The part of the image shown (in the image's points).
    void setTextureRect(const Rect& rect);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    ResourceData getRenderFile();

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    Node* getVirtualRenderer() override { return _imageRenderer; }
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;

private:
    void layoutRenderer();

    RefPtr<Scale9Sprite> _imageRenderer; // protected child, held
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    Rect _capInsets;
    bool _scale9Enabled = false;
    // Until a script sets one, the image's blend function follows its texture.
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendFuncSet = false;
};

} // namespace ui
} // namespace cc
