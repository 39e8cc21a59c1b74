/*
 * Turns touches along a horizontal track into a float value, and shows that value as a thumb
 * position and a progress bar scale. A touch passes through locationFromTouch and valueForLocation
 * into setValue, which clamps, stores, lays out again and then sends the event. setMinimumValue
 * and setMaximumValue end in setValue too, so the value follows the new limits. Layout does
 * nothing until all four sprites are set, and a touch swaps which of the two thumbs is visible.
 */
#include "extension/ControlSlider.h"

#include <algorithm>

#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "base/Touch.h"
#include "extension/NodeSupport.h"

namespace cc::extension {

namespace {

Sprite* spriteFrom(const char* file) { return Sprite::create(file ? file : ""); }

} // namespace

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    auto* slider = new ControlSlider();
    return autoreleasedIf(slider, slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite));
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                     Sprite* selectedThumbSprite)
{
    auto* slider = new ControlSlider();
    return autoreleasedIf(slider,
                          slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite));
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile)
{
    return create(spriteFrom(bgFile), spriteFrom(progressFile), spriteFrom(thumbFile));
}

ControlSlider* ControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                     const char* selectedThumbSpriteFile)
{
    return create(spriteFrom(bgFile), spriteFrom(progressFile), spriteFrom(thumbFile),
                  spriteFrom(selectedThumbSpriteFile));
}

ControlSlider::~ControlSlider() = default;

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite)
{
    // Checked here because the thumb's frame is read before the other overload makes its own null
    // checks.
    if (!thumbSprite)
        return false;
    auto* selected = Sprite::create();
    // The selected thumb is a second sprite with the same frame, tinted gray, so both can be
    // placed and shown independently.
    selected->setSpriteFrame(thumbSprite->getSpriteFrame());
    selected->setColor(Color3B::GRAY);
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selected);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite)
{
    if (!backgroundSprite || !progressSprite || !thumbSprite || !selectedThumbSprite || !Control::init())
        return false;
    setIgnoreAnchorPointForPosition(false);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);
    // The background gives the track its size, which needsLayout below reads to place everything.
    setContentSize(backgroundSprite->getContentSize());
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _selectedThumbSprite->setVisible(false);
    // Written straight to the fields, not through the setters, so no value-changed event goes out
    // during initialisation.
    _minimumValue = _minimumAllowedValue = 0.0f;
    _maximumValue = _maximumAllowedValue = 1.0f;
    _value = _minimumValue;
    needsLayout();
    return true;
}

void ControlSlider::setBackgroundSprite(Sprite* sprite) { replaceChild<Sprite>(this, _backgroundSprite, sprite, 0); }
void ControlSlider::setProgressSprite(Sprite* sprite) { replaceChild<Sprite>(this, _progressSprite, sprite, 1); }
void ControlSlider::setThumbSprite(Sprite* sprite) { replaceChild<Sprite>(this, _thumbSprite, sprite, 2); }
void ControlSlider::setSelectedThumbSprite(Sprite* sprite)
{
    replaceChild<Sprite>(this, _selectedThumbSprite, sprite, 3);
}

void ControlSlider::setValue(float value)
{
    // The allowed maximum can lie below the allowed minimum, and std::clamp is undefined for such
    // bounds. The inner max prevents that: with an allowed range of 0.8 to 0.3 the value becomes
    // 0.8.
    value = std::clamp(value, _minimumAllowedValue, std::max(_minimumAllowedValue, _maximumAllowedValue));
    _value = value;
    needsLayout();
    // Sent last, so a handler finds the new value and thumb position in place. It goes out on each
    // call, even when the clamped value equals the old one.
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float value)
{
    _minimumValue = value;
    _minimumAllowedValue = value;
    // Keeps the range at a positive width. From 0..1, a minimum of 5 gives 5..6, and a value of 0
    // is then clamped to 5.
    if (_minimumValue >= _maximumValue)
        _maximumValue = _maximumAllowedValue = _minimumValue + 1.0f;
    setValue(_value);
}

void ControlSlider::setMaximumValue(float value)
{
    _maximumValue = value;
    _maximumAllowedValue = value;
    // The mirror case: from 0..1, a maximum of -2 moves the minimum to -3, and a value of 0
    // becomes -2.
    if (_maximumValue <= _minimumValue)
        _minimumValue = _minimumAllowedValue = _maximumValue - 1.0f;
    setValue(_value);
}

// The allowed limits are kept inside the full range. The current value is not clamped again here;
// the next setValue does that.
void ControlSlider::setMinimumAllowedValue(float value) { _minimumAllowedValue = std::max(value, _minimumValue); }
void ControlSlider::setMaximumAllowedValue(float value) { _maximumAllowedValue = std::min(value, _maximumValue); }

Vec2 ControlSlider::locationFromTouch(Touch* touch)
{
    Vec2 location = convertToNodeSpace(touch ? touch->getLocation() : Vec2::ZERO);
    location.x = std::clamp(location.x, 0.0f, std::max(0.0f, getContentSize().width));
    return location;
}

float ControlSlider::valueForLocation(const Vec2& location) const
{
    const float width = getContentSize().width;
    // The inverse of the mapping in needsLayout. With a range of 10..20 and a width of 200, x = 50
    // gives 0.25 and so 12.5. The allowed range is applied later, by setValue.
    const float percent = width > 0 ? location.x / width : 0.0f;
    return _minimumValue + percent * (_maximumValue - _minimumValue);
}

void ControlSlider::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_thumbSprite)
        _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::needsLayout()
{
    if (!_thumbSprite || !_selectedThumbSprite || !_progressSprite || !_backgroundSprite)
        return;
    const Size size = getContentSize();
    const float range = _maximumValue - _minimumValue;
    // A zero range would divide by zero, so it puts the thumb at the left end.
    const float percent = range != 0 ? (_value - _minimumValue) / range : 0.0f;
    const Vec2 thumb(percent * size.width, size.height / 2);
    _thumbSprite->setPosition(thumb);
    _selectedThumbSprite->setPosition(thumb);
    _backgroundSprite->setPosition(Vec2(size.width / 2, size.height / 2));
    // Anchored at its left edge, the bar grows rightwards from the track's start when its x scale
    // changes.
    _progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    _progressSprite->setPosition(Vec2(0.0f, size.height / 2));
    _progressSprite->setScaleX(percent);
}

void ControlSlider::sliderMoved(const Vec2& location) { setValue(valueForLocation(location)); }

bool ControlSlider::onTouchBegan(Touch* touch, Event*)
{
    if (!acceptsTouch(touch))
        return false;
    _thumbSprite->setVisible(false);
    _selectedThumbSprite->setVisible(true);
    // The value jumps to the touched point at once, without waiting for a drag.
    sliderMoved(locationFromTouch(touch));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*) { sliderMoved(locationFromTouch(touch)); }

void ControlSlider::onTouchEnded(Touch* touch, Event*)
{
    // The normal thumb is back before the last value is set, so handlers of that event already see
    // the slider at rest.
    _thumbSprite->setVisible(true);
    _selectedThumbSprite->setVisible(false);
    sliderMoved(locationFromTouch(touch));
}

} // namespace cc::extension
