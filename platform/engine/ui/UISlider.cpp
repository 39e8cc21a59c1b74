/*
 * Draws a bar, a progress strip and a draggable ball, and turns touches into a whole number from 0
 * to _maxPercent. A touch passes through percentFromTouch to setPercent, which clamps the value
 * and calls layoutRenderers to place everything from _percent, _contentSize and the texture sizes.
 * The load methods record each file with its loaded flag, and the press-state methods use those
 * flags to pick the ball to show. Listeners hear from the touch handlers; setPercent itself
 * reports nothing. init must run first to create the renderers.
 */
#include "ui/UISlider.h"

#include "base/Touch.h"
#include "ui/UIImageLoad.h"

#include <algorithm>
#include <cmath>

namespace cc {
namespace ui {

Slider* Slider::create() { return make<Slider>(); }

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType)
{
    Slider* slider = create();
    if (slider) {
        slider->loadBarTexture(barTextureName, resType);
        slider->loadSlidBallTextureNormal(normalBallTextureName, resType);
    }
    return slider;
}

Ref* Slider::createInstance() { return create(); }

bool Slider::init()
{
    if (!Widget::init())
        return false;
    // Guards against a second init adding another set of children.
    if (!_barRenderer) {
        _barRenderer = Scale9Sprite::create();
        _progressBarRenderer = Scale9Sprite::create();
        _barRenderer->setScale9Enabled(false);
        _progressBarRenderer->setScale9Enabled(false);
        // Anchored at its left middle, so the strip grows rightwards from x = 0 as the percent
        // rises.
        _progressBarRenderer->setAnchorPoint(Vec2(0, 0.5f));
        addProtectedChild(_barRenderer, -3);
        addProtectedChild(_progressBarRenderer, -2);
        _slidBallNormalRenderer = Sprite::create();
        _slidBallPressedRenderer = Sprite::create();
        _slidBallDisabledRenderer = Sprite::create();
        // The three balls share one parent node, so position and scale are set once whichever ball
        // is visible.
        _slidBallRenderer = Node::create();
        for (Sprite* ball : {_slidBallNormalRenderer, _slidBallPressedRenderer, _slidBallDisabledRenderer})
            _slidBallRenderer->addChild(ball);
        addProtectedChild(_slidBallRenderer, -1);
    }
    _ignoreSize = true;
    setTouchEnabled(true);
    onPressStateChangedToNormal();
    return true;
}

Widget* Slider::createCloneInstance() { return create(); }

void Slider::loadBarTexture(const std::string& fileName, TextureResType resType)
{
    // File and type are recorded even when loading fails, so the getters and copySpecialProperties
    // still see what was asked for. A failed load keeps the previous _barTextureSize.
    _bar = {fileName, resType, loadImage(_barRenderer, fileName, resType, _capInsetsBarRenderer)};
    if (_bar.loaded)
        _barTextureSize = _barRenderer->getOriginalSize();
    if (_ignoreSize)
        ProtectedNode::setContentSize(_barTextureSize);
    layoutRenderers();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType resType)
{
    _progress = {fileName, resType, loadImage(_progressBarRenderer, fileName, resType, _capInsetsProgressBarRenderer)};
    // The whole rect has to be saved before layoutRenderers crops the sprite to the current share;
    // each later crop is computed from this copy.
    if (_progress.loaded)
        _progressFullRect = _progressBarRenderer->getTextureRect();
    layoutRenderers();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType resType)
{
    _ballNormal = {normal, resType, loadImage(_slidBallNormalRenderer, normal, resType)};
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType)
{
    _ballPressed = {pressed, resType, loadImage(_slidBallPressedRenderer, pressed, resType)};
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType)
{
    _ballDisabled = {disabled, resType, loadImage(_slidBallDisabledRenderer, disabled, resType)};
}

ResourceData Slider::getBackFile() { return resourceOf(_bar.file, _bar.type); }
ResourceData Slider::getProgressBarFile() { return resourceOf(_progress.file, _progress.type); }
ResourceData Slider::getBallNormalFile() { return resourceOf(_ballNormal.file, _ballNormal.type); }
ResourceData Slider::getBallPressedFile() { return resourceOf(_ballPressed.file, _ballPressed.type); }
ResourceData Slider::getBallDisabledFile() { return resourceOf(_ballDisabled.file, _ballDisabled.type); }

void Slider::setPercent(int percent)
{
    // With a maximum of 100, -5 becomes 0 and 150 becomes 100.
    _percent = std::min(_maxPercent, std::max(0, percent));
    layoutRenderers();
}

void Slider::setMaxPercent(int percent)
{
    // At least 1, because layoutRenderers divides by it. The percent is then clamped again: 80
    // drops to 50 when the maximum becomes 50.
    _maxPercent = std::max(1, percent);
    setPercent(_percent);
}

void Slider::setScale9Enabled(bool enabled)
{
    if (enabled == _scale9Enabled)
        return;
    _scale9Enabled = enabled;
    if (_barRenderer) {
        _barRenderer->setScale9Enabled(enabled);
        _progressBarRenderer->setScale9Enabled(enabled);
    }
    adaptSizeToScale9(enabled);
    layoutRenderers();
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    // While scale9 is on, a request to ignore the size is only remembered in _prevIgnoreSize and
    // _ignoreSize stays as it is; a request to stop ignoring goes through at once.
    if (_scale9Enabled && ignore)
        _prevIgnoreSize = true;
    else
        Widget::ignoreContentAdaptWithSize(ignore);
}

void Slider::setCapInsets(const Rect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRenderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets)
{
    // The insets are fitted to the size of the texture loaded so far, so the texture has to be
    // loaded before this call.
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barTextureSize);
    if (_barRenderer)
        _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets)
{
    _capInsetsProgressBarRenderer = Helper::restrictCapInsetRect(capInsets, _progressFullRect.size);
    if (_progressBarRenderer)
        _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

void Slider::percentFromTouch(Touch* touch)
{
    const float width = _contentSize.width;
    float x = convertToNodeSpace(touch->getLocation()).x;
    if (_flippedX) // drawn mirrored: the bar fills from the right
        x = width - x;
    // Rounds to the nearest step: x = 60 on a width of 200 with a maximum of 100 gives 30. Touches
    // beyond either end give values out of range, which setPercent clamps. An empty width gives 0
    // instead of dividing by zero.
    setPercent(width > 0 ? static_cast<int>(std::lround(x / width * _maxPercent)) : 0);
}

void Slider::emit(EventType type)
{
    if (_eventCallback)
        _eventCallback(this, type);
}

bool Slider::onTouchBegan(Touch* touch, Event* event)
{
    RefPtr<Slider> keep(this); // a handler may let go of the slider
    // A touch the base class refuses leaves the percent unchanged and sends no event.
    if (!Widget::onTouchBegan(touch, event))
        return false;
    // Set before the events go out, so handlers already read the new percent.
    percentFromTouch(touch);
    emit(EventType::ON_SLIDEBALL_DOWN);
    emit(EventType::ON_PERCENTAGE_CHANGED);
    return true;
}

void Slider::onTouchMoved(Touch* touch, Event* event)
{
    RefPtr<Slider> keep(this);
    percentFromTouch(touch);
    // Sent for each move, even when rounding leaves the percent the same.
    emit(EventType::ON_PERCENTAGE_CHANGED);
    Widget::onTouchMoved(touch, event);
}

void Slider::onTouchEnded(Touch* touch, Event* event)
{
    RefPtr<Slider> keep(this);
    // The release position is not read; the percent stays as the last press or move left it.
    Widget::onTouchEnded(touch, event);
    emit(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* event)
{
    RefPtr<Slider> keep(this);
    Widget::onTouchCancelled(touch, event);
    emit(EventType::ON_SLIDEBALL_CANCEL);
}

void Slider::onSizeChanged() { layoutRenderers(); }

void Slider::layoutRenderers()
{
    // A percent or size can be set before init has created the renderers.
    if (!_barRenderer)
        return;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // The cast avoids integer division, which would turn 30 / 100 into 0.
    const float share = static_cast<float>(_percent) / _maxPercent;
    _barRenderer->setPosition(Vec2(w / 2, h / 2));
    _progressBarRenderer->setPosition(Vec2(0, h / 2));
    _slidBallRenderer->setPosition(Vec2(w * share, h / 2));
    if (_scale9Enabled) {
        _barRenderer->setScale(1.0f);
        _barRenderer->setPreferredSize(_contentSize);
        _progressBarRenderer->setPreferredSize(Size(w * share, h));
        return;
    }
    // The bar is stretched only when the slider has its own size: a 100 x 20 texture in a 200 x 20
    // slider gets scales 2 and 1.
    if (_barTextureSize.width > 0 && _barTextureSize.height > 0 && !_ignoreSize)
        _barRenderer->setScale(w / _barTextureSize.width, h / _barTextureSize.height);
    else
        _barRenderer->setScale(1.0f);
    const Rect& full = _progressFullRect;
    if (full.size.width > 0 && full.size.height > 0) {
        // Crops the image rather than squeezing it, while the scale comes from the full size. With
        // a texture 100 wide, a slider 200 wide and a share of 0.3, 30 units are shown at scale 2,
        // so the strip ends at 60, under the ball's centre.
        _progressBarRenderer->setTextureRect(
            Rect(full.origin.x, full.origin.y, full.size.width * share, full.size.height));
        _progressBarRenderer->setScale(w / full.size.width, h / full.size.height);
    }
}

void Slider::showBall(Sprite* shown, float scale)
{
    if (!_slidBallRenderer)
        return;
    for (Sprite* ball : {_slidBallNormalRenderer, _slidBallPressedRenderer, _slidBallDisabledRenderer})
        ball->setVisible(ball == shown);
    // Set on every state change, so the enlargement of a pressed ball is undone when another state
    // follows.
    _slidBallRenderer->setScale(scale);
}

void Slider::onPressStateChangedToNormal() { showBall(_slidBallNormalRenderer, 1.0f); }

void Slider::onPressStateChangedToPressed()
{
    // Without a pressed image the normal ball is enlarged instead: a _zoomScale of 0.1 draws it at
    // 1.1.
    if (_ballPressed.loaded)
        showBall(_slidBallPressedRenderer, 1.0f);
    else
        showBall(_slidBallNormalRenderer, 1.0f + _zoomScale);
}

void Slider::onPressStateChangedToDisabled()
{
    showBall(_ballDisabled.loaded ? _slidBallDisabledRenderer : _slidBallNormalRenderer, 1.0f);
}

// The order matters. Textures come before the cap insets, which are fitted to their sizes, and the
// maximum before the percent, or 150 of 200 would be cut to this slider's old maximum. The size
// comes last because loadBarTexture may replace it with the texture's.
void Slider::copySpecialProperties(Widget* model)
{
    auto* slider = dynamic_cast<Slider*>(model);
    if (!slider)
        return;
    _prevIgnoreSize = slider->_prevIgnoreSize;
    _zoomScale = slider->_zoomScale;
    setScale9Enabled(slider->_scale9Enabled);
    loadBarTexture(slider->_bar.file, slider->_bar.type);
    loadProgressBarTexture(slider->_progress.file, slider->_progress.type);
    loadSlidBallTextureNormal(slider->_ballNormal.file, slider->_ballNormal.type);
    loadSlidBallTexturePressed(slider->_ballPressed.file, slider->_ballPressed.type);
    loadSlidBallTextureDisabled(slider->_ballDisabled.file, slider->_ballDisabled.type);
    setCapInsetsBarRenderer(slider->_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(slider->_capInsetsProgressBarRenderer);
    setMaxPercent(slider->_maxPercent);
    setPercent(slider->_percent);
    // The copy calls the same handler, but emit passes the copy as the sender.
    _eventCallback = slider->_eventCallback;
    setContentSize(slider->_customSize);
}

} // namespace ui
} // namespace cc
