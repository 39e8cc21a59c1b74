/*
 * Draws a progress bar with one Scale9Sprite, a protected child of the widget, by cutting the
 * picture rather than moving or masking it. Changes of percentage, direction, image, scale-9 mode
 * or size end in updateProgressBar, which works out the renderer's anchor, position and visible
 * part afresh from the stored fields. loadTexture supplies the uncut size and rectangle those sums
 * start from, so without a loaded image the plain mode has nothing to cut.
 */
#include "ui/UILoadingBar.h"

#include "ui/UIImageLoad.h"

#include <algorithm>

namespace cc {
namespace ui {

LoadingBar* LoadingBar::create() { return make<LoadingBar>(); }

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage)
{
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage)
{
    LoadingBar* bar = create();
    if (bar) {
        bar->loadTexture(textureName, texType);
        bar->setPercent(percentage);
    }
    return bar;
}

Ref* LoadingBar::createInstance() { return create(); }

bool LoadingBar::init()
{
    if (!Widget::init())
        return false;
    if (!_barRenderer) {
        _barRenderer = Scale9Sprite::create();
        _barRenderer->setScale9Enabled(false);
        addProtectedChild(_barRenderer, -1);
    }
    _ignoreSize = true;
    updateProgressBar();
    return true;
}

Widget* LoadingBar::createCloneInstance() { return create(); }

void LoadingBar::setDirection(Direction direction)
{
    _direction = direction;
    updateProgressBar();
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType)
{
    if (texture.empty())
        return;
    _textureFile = texture;
    _renderBarTexType = texType;
    if (loadImage(_barRenderer, texture, texType, _capInsets)) {
        // Both are read before updateProgressBar cuts the texture rectangle; afterwards the sprite
        // would report the shortened one. A failed load keeps the earlier size and rectangle,
        // though the new name and kind are already stored.
        _barRendererTextureSize = _barRenderer->getOriginalSize();
        _barFullRect = _barRenderer->getTextureRect();
    }
    if (_ignoreSize)
        ProtectedNode::setContentSize(_barRendererTextureSize);
    updateProgressBar();
}

void LoadingBar::setPercent(float percent)
{
    _percent = std::min(100.0f, std::max(0.0f, percent));
    updateProgressBar();
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (enabled == _scale9Enabled)
        return;
    _scale9Enabled = enabled;
    if (_barRenderer)
        _barRenderer->setScale9Enabled(enabled);
    adaptSizeToScale9(enabled);
    setCapInsets(_capInsets);
    updateProgressBar();
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    // With scale-9 on, a request to ignore the size is just noted in _prevIgnoreSize, since the
    // stretched bar takes its width from the content size.
    if (_scale9Enabled && ignore)
        _prevIgnoreSize = true;
    else
        Widget::ignoreContentAdaptWithSize(ignore);
}

void LoadingBar::setCapInsets(const Rect& capInsets)
{
    _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (_barRenderer)
        _barRenderer->setCapInsets(_capInsets);
}

ResourceData LoadingBar::getRenderFile() { return resourceOf(_textureFile, _renderBarTexType); }

void LoadingBar::onSizeChanged() { updateProgressBar(); }

void LoadingBar::updateProgressBar()
{
    if (!_barRenderer)
        return;
    const float share = _percent / 100.0f;
    const bool left = _direction == Direction::LEFT;
    // Anchoring the renderer at the bar's starting edge keeps that edge fixed while the width
    // changes.
    _barRenderer->setAnchorPoint(Vec2(left ? 0.0f : 1.0f, 0.5f));
    _barRenderer->setPosition(Vec2(left ? 0.0f : _contentSize.width, _contentSize.height / 2));
    if (_scale9Enabled) {
        _barRenderer->setScale(1.0f);
        _barRenderer->setPreferredSize(Size(_contentSize.width * share, _contentSize.height));
        return;
    }
    const Size& texture = _barRendererTextureSize;
    if (texture.width <= 0 || texture.height <= 0)
        return;
    const Rect& full = _barFullRect;
    // For an image 200 wide at 25 percent, 50 are shown: from offset 0 for LEFT, from offset 150
    // for RIGHT, so the picture's own end stays at the bar's start.
    const float shown = full.size.width * share;
    _barRenderer->setTextureRect(
        Rect(full.origin.x + (left ? 0.0f : full.size.width - shown), full.origin.y, shown, full.size.height));
    if (_ignoreSize)
        _barRenderer->setScale(1.0f);
    else
        _barRenderer->setScale(_contentSize.width / texture.width, _contentSize.height / texture.height);
}

void LoadingBar::copySpecialProperties(Widget* model)
{
    auto* bar = dynamic_cast<LoadingBar*>(model);
    if (!bar)
        return;
    _prevIgnoreSize = bar->_prevIgnoreSize;
    setScale9Enabled(bar->_scale9Enabled);
    loadTexture(bar->_textureFile, bar->_renderBarTexType);
    // Follows loadTexture because the insets are restricted to the size of the loaded image.
    setCapInsets(bar->_capInsets);
    setPercent(bar->_percent);
    setDirection(bar->_direction);
    setContentSize(bar->_customSize);
}

} // namespace ui
} // namespace cc
