/*
 * Runs a dial whose value is turned by dragging around its centre. A touch inside the dial stores
 * its location, and each move adds the angle swept since the stored one, scaled to the range. All
 * changes of value go through setValue, which clamps, updates the progress timer and the thumb's
 * rotation, and sends VALUE_CHANGED. The content size, taken from the track sprite, fixes the
 * centre and radius used for touches.
 */
#include "extension/ControlPotentiometer.h"

#include "2d/NodeAncestry.h"

#include <algorithm>
#include <cmath>

#include "2d/ProgressTimer.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "base/Touch.h"

namespace cc::extension {

ControlPotentiometer* ControlPotentiometer::create(const char* backgroundFile, const char* progressFile,
                                                   const char* thumbFile)
{
    Sprite* track = Sprite::create(backgroundFile ? backgroundFile : "");
    Sprite* progress = Sprite::create(progressFile ? progressFile : "");
    Sprite* thumb = Sprite::create(thumbFile ? thumbFile : "");
    // Checked before the control is allocated, so a sprite that could not be made gives null with
    // nothing to clean up.
    if (!track || !progress || !thumb)
        return nullptr;
    auto* control = new ControlPotentiometer();
    return autoreleasedIf(
        control, control->initWithTrackSprite_ProgressTimer_ThumbSprite(track, ProgressTimer::create(progress), thumb));
}

ControlPotentiometer::~ControlPotentiometer() = default;

void ControlPotentiometer::setThumbSprite(Sprite* sprite)
{
    if (!holdInSlot(this, _thumbSprite, sprite))
        log("ControlPotentiometer::setThumbSprite - the sprite is the control itself or holds it: refused");
}

void ControlPotentiometer::setProgressTimer(ProgressTimer* timer)
{
    if (!holdInSlot(this, _progressTimer, timer))
        log("ControlPotentiometer::setProgressTimer - the timer is the control itself or holds it: refused");
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite)
{
    if (!trackSprite || !progressTimer || !thumbSprite || !Control::init())
        return false;
    // The timer and thumb must be in their slots before the setValue call at the end, which brings
    // them to the starting value.
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    const Size size = trackSprite->getContentSize();
    setContentSize(size);
    const Vec2 middle(size.width / 2, size.height / 2);
    trackSprite->setPosition(middle);
    progressTimer->setPosition(middle);
    thumbSprite->setPosition(middle);
    // The children share one z order, so the order of adding puts the timer over the track and the
    // thumb on top.
    addChild(trackSprite);
    addChild(progressTimer);
    addChild(thumbSprite);
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    setValue(_minimumValue);
    return true;
}

void ControlPotentiometer::setValue(float value)
{
    // std::clamp needs an upper bound no lower than the lower one, which the std::max ensures.
    _value = std::clamp(value, _minimumValue, std::max(_minimumValue, _maximumValue));
    const float range = _maximumValue - _minimumValue;
    // In a range of 0 to 10, the value 2.5 gives 0.25: the timer shows 25 percent and the thumb
    // turns 90 degrees. The range can be 0 for very large limits, where adding 1 to a float
    // changes nothing.
    const float percent = range != 0 ? (_value - _minimumValue) / range : 0.0f;
    if (_progressTimer)
        _progressTimer->setPercentage(percent * 100.0f);
    if (_thumbSprite)
        _thumbSprite->setRotation(percent * 360.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// A minimum at or above the maximum pushes the maximum up to keep the range open: 5 on a range of
// 0 to 1 makes it 5 to 6. Setting the value again clamps it to the new limits, refreshes the
// display and sends the event.
void ControlPotentiometer::setMinimumValue(float minimumValue)
{
    _minimumValue = minimumValue;
    if (_minimumValue >= _maximumValue)
        _maximumValue = _minimumValue + 1.0f;
    setValue(_value);
}

// Mirrors setMinimumValue: a maximum of -3 on a range of 0 to 1 makes it -4 to -3, and a value of
// 0 becomes -3.
void ControlPotentiometer::setMaximumValue(float maximumValue)
{
    _maximumValue = maximumValue;
    if (_maximumValue <= _minimumValue)
        _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

float ControlPotentiometer::distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2)
{
    return std::hypot(point1.x - point2.x, point1.y - point2.y);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA,
                                                                                               Vec2 endLineA,
                                                                                               Vec2 beginLineB,
                                                                                               Vec2 endLineB)
{
    const float ax = endLineA.x - beginLineA.x, ay = endLineA.y - beginLineA.y;
    const float bx = endLineB.x - beginLineB.x, by = endLineB.y - beginLineB.y;
    // The cross and dot products give the signed angle from -180 to 180 without normalising the
    // lines. From (1, 0) to (0, 1) they are 1 and 0, so the result is +90, counterclockwise with y
    // up.
    const double angle = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    return static_cast<float>(angle * 180.0 / M_PI);
}

// Only stores the point, so a press alone leaves the value unchanged.
void ControlPotentiometer::potentiometerBegan(Vec2 location) { _previousLocation = location; }

// Turning clockwise (as the screen shows it) raises the value.
void ControlPotentiometer::potentiometerMoved(Vec2 location)
{
    const Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    // The new location goes first and the previous one second, which makes clockwise positive.
    // Moving from the top of the dial to its right gives +90, a quarter of the range.
    const float angle =
        angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre, _previousLocation);
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Stored even when the value is stuck at a limit, so turning back takes effect at once.
    _previousLocation = location;
}

// Nothing is left to do on release, as each move has already set the value.
void ControlPotentiometer::potentiometerEnded(Vec2) {}

bool ControlPotentiometer::isTouchInside(Touch* touch)
{
    if (!touch)
        return false;
    const Vec2 location = getTouchLocation(touch);
    const Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    // The dial is the largest circle that fits the content size: 100 by 60 gives a radius of 30,
    // and the corners do not count.
    return distanceBetweenPointAndPoint(location, centre) <= std::min(centre.x, centre.y);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*)
{
    if (!acceptsTouch(touch))
        return false;
    potentiometerBegan(getTouchLocation(touch));
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*) { potentiometerMoved(getTouchLocation(touch)); }

void ControlPotentiometer::onTouchEnded(Touch* touch, Event*) { potentiometerEnded(getTouchLocation(touch)); }

} // namespace cc::extension
