// The slider: a bar image, a progress image over it up to the percentage and
// a ball (normal, pressed and disabled images) at that point. Touches set
// the percentage from the touch's x in the slider (rounded to the nearest
// integer, clamped to 0 .. the maximum) and report ball down, percentage
// changed, ball up or cancelled to the event listener.
#pragma once

#include "2d/Sprite.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIWidget.h"

#include <functional>
#include <string>

namespace cc {
namespace ui {

class Slider : public Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED, ON_SLIDEBALL_DOWN, ON_SLIDEBALL_UP, ON_SLIDEBALL_CANCEL };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureResType resType = TextureResType::LOCAL);
    static Ref* createInstance();

    Slider() = default;
    bool init() override;

    void loadBarTexture(const std::string& fileName, TextureResType resType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType = TextureResType::LOCAL);
    ResourceData getBackFile();
    ResourceData getProgressBarFile();
    ResourceData getBallNormalFile();
    ResourceData getBallPressedFile();
    ResourceData getBallDisabledFile();

    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // At least 1; the percentage is clamped to it.
    void setMaxPercent(int percent);
    int getMaxPercent() const { return _maxPercent; }
    void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetProgressBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRenderer() const { return _capInsetsProgressBarRenderer; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    Node* getSlidBallRenderer() const { return _slidBallRenderer; }
    Sprite* getSlidBallNormalRenderer() const { return _slidBallNormalRenderer; }
    Sprite* getSlidBallPressedRenderer() const { return _slidBallPressedRenderer; }
    Sprite* getSlidBallDisabledRenderer() const { return _slidBallDisabledRenderer; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    Size getVirtualRendererSize() const override { return _barTextureSize; }
    Node* getVirtualRenderer() override { return _barRenderer; }
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;

private:
    struct Image {
        std::string file;
        TextureResType type = TextureResType::LOCAL;
        bool loaded = false;
    };

    void percentFromTouch(Touch* touch);
    void emit(EventType type);
    void showBall(Sprite* shown, float scale);
    // Bar, progress and ball placed for the size and the percentage.
    void layoutRenderers();

    // Protected children (the three balls children of the ball node), also
    // held here so that a script removing one leaves no dangling pointer.
    RefPtr<Scale9Sprite> _barRenderer;
    RefPtr<Scale9Sprite> _progressBarRenderer;
    RefPtr<Node> _slidBallRenderer;
    RefPtr<Sprite> _slidBallNormalRenderer;
    RefPtr<Sprite> _slidBallPressedRenderer;
    RefPtr<Sprite> _slidBallDisabledRenderer;
    Image _bar, _progress, _ballNormal, _ballPressed, _ballDisabled;
    Size _barTextureSize;
    Rect _progressFullRect;
    Rect _capInsetsBarRenderer, _capInsetsProgressBarRenderer;
    int _percent = 0;
    int _maxPercent = 100;
    bool _scale9Enabled = false;
    float _zoomScale = 0.1f;
    ccSliderCallback _eventCallback;
};

} // namespace ui
} // namespace cc
