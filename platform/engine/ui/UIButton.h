// The push button: three images (normal, pressed, disabled) in nine-slice
// renderers, an optional title label, and a zoom while pressed. Real: which
// image shows in each state, the size taken from the normal image (or kept,
// with scale-9 on), cap insets per image, the title's text, font, size,
// colour and alignment, the zoom on press. Buttons are touch-enabled.
#pragma once

#include "2d/Label.h"
#include "base/Types.h"
#include "records/TextAlignment.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIWidget.h"

#include <string>

namespace cc {
namespace ui {

class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    Button() = default;
    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage = "",
                      const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled = "",
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);
    void resetNormalRender();
    void resetPressedRender();
    void resetDisabledRender();
    ResourceData getNormalFile();
    ResourceData getPressedFile();
    ResourceData getDisabledFile();
    Size getNormalTextureSize() const { return _normalTextureSize; }

    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }
    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }

    // While pressed the shown image is scaled by 1 + zoom scale.
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // The title label is made on first use.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    void setTitleAlignment(TextHAlignment hAlignment);
    void setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    Label* getTitleRenderer() const { return _titleRenderer; }
    Label* getTitleLabel() const { return _titleRenderer; }
    // Replaces the title label; null removes it. A label that another node
    // shows is refused.
    void setTitleLabel(Label* label);

    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;

private:
    Label* titleLabel();
    // The renderers sized and centred for the content size.
    void layoutRenderers();
    void show(Scale9Sprite* shown, float scale);

    // Protected children, also held here so that a script removing one
    // leaves no dangling pointer.
    RefPtr<Scale9Sprite> _buttonNormalRenderer;
    RefPtr<Scale9Sprite> _buttonClickedRenderer;
    RefPtr<Scale9Sprite> _buttonDisabledRenderer;
    RefPtr<Label> _titleRenderer;
    std::string _normalFileName, _clickedFileName, _disabledFileName;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    Size _normalTextureSize;
    Rect _capInsetsNormal, _capInsetsPressed, _capInsetsDisabled;
    bool _scale9Enabled = false;
    bool _pressedActionEnabled = false;
    float _zoomScale = 0.1f;
};

} // namespace ui
} // namespace cc
