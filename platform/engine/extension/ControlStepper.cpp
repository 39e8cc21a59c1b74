/*
 * Steps a double value up or down from touches on a minus and a plus sprite, and repeats the step
 * on a timer while the touch is held. updateLayoutUsingTouchLocation picks the touched part, and
 * step, called by the timer, reads that part to choose the direction. Each change of the value
 * goes through setValueWithSendingEvent, which applies the limits and tints the labels. The
 * _autorepeat flag mirrors whether the timer is scheduled, so the timer should be started and
 * stopped only through startAutorepeat and stopAutorepeat.
 */
#include "extension/ControlStepper.h"

#include <algorithm>

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "extension/NodeSupport.h"

namespace cc::extension {

namespace {

// The same key must be used to schedule and to unschedule, as it is how the timer is found again.
const char* const kAutorepeatKey = "stepper autorepeat";
// In seconds, as is the interval below.
constexpr float kAutorepeatDelay = 0.5f;
constexpr float kAutorepeatInterval = 0.1f;

} // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite)
{
    auto* stepper = new ControlStepper();
    return autoreleasedIf(stepper, stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite));
}

ControlStepper::~ControlStepper() = default;

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite)
{
    if (!minusSprite || !plusSprite || !Control::init())
        return false;
    _value = 0;
    _minimumValue = 0;
    _maximumValue = 100;
    _stepValue = 1;
    _wraps = false;
    _continuous = true;
    setIgnoreAnchorPointForPosition(false);
    setMinusSprite(minusSprite);
    setPlusSprite(plusSprite);
    const Size minus = minusSprite->getContentSize();
    const Size plus = plusSprite->getContentSize();
    minusSprite->setPosition(Vec2(minus.width / 2, minus.height / 2));
    // The sprites stand side by side from x = 0. Widths of 40 and 60 give centres at 20 and 70 and
    // a total width of 100.
    plusSprite->setPosition(Vec2(minus.width + plus.width / 2, minus.height / 2));
    setMinusLabel(Label::createWithSystemFont("-", "Courier-Bold", 40));
    setPlusLabel(Label::createWithSystemFont("+", "Courier-Bold", 40));
    // The labels copy the sprite centres, so the sprites have to be positioned first.
    _minusLabel->setPosition(minusSprite->getPosition());
    _plusLabel->setPosition(plusSprite->getPosition());
    setContentSize(Size(minus.width + plus.width, std::max(minus.height, plus.height)));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite) { replaceChild<Sprite>(this, _minusSprite, sprite); }
void ControlStepper::setPlusSprite(Sprite* sprite) { replaceChild<Sprite>(this, _plusSprite, sprite); }
void ControlStepper::setMinusLabel(Label* label) { replaceChild<Label>(this, _minusLabel, label); }
void ControlStepper::setPlusLabel(Label* label) { replaceChild<Label>(this, _plusLabel, label); }

// A minimum at or above the maximum is refused: the range stays as it was.
void ControlStepper::setMinimumValue(double minimum)
{
    if (minimum >= _maximumValue)
        return;
    _minimumValue = minimum;
    // Setting the current value again brings it inside the new range: a value of 3 with a minimum
    // of 5 becomes 5 when not wrapping. This also sends the event.
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximum)
{
    if (maximum <= _minimumValue)
        return;
    _maximumValue = maximum;
    setValue(_value);
}

// A step that is not positive is refused.
void ControlStepper::setStepValue(double value)
{
    if (value > 0)
        _stepValue = value;
}

void ControlStepper::setValueWithSendingEvent(double value, bool send)
{
    // Wrapping jumps to the opposite end and drops the excess: in 0..100, 98 plus a step of 7
    // gives 0, not 4.
    if (value < _minimumValue)
        value = _wraps ? _maximumValue : _minimumValue;
    else if (value > _maximumValue)
        value = _wraps ? _minimumValue : _maximumValue;
    _value = value;
    if (!_wraps) {
        // Gray marks the direction that can go no further. Exact comparison works because clamping
        // assigns the limit itself.
        if (_minusLabel)
            _minusLabel->setColor(value == _minimumValue ? Color3B::GRAY : Color3B::WHITE);
        if (_plusLabel)
            _plusLabel->setColor(value == _maximumValue ? Color3B::GRAY : Color3B::WHITE);
    }
    if (send)
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlStepper::step()
{
    // With no part touched, a timer call changes nothing. A stepper that is not continuous repeats
    // silently, and onTouchEnded sends the event for it.
    if (_touchedPart == Part::MINUS)
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    else if (_touchedPart == Part::PLUS)
        setValueWithSendingEvent(_value + _stepValue, _continuous);
}

void ControlStepper::startAutorepeat()
{
    _autorepeatCount = -1;
    _autorepeat = true;
    schedule([this](float) { step(); }, kAutorepeatInterval, CC_REPEAT_FOREVER, kAutorepeatDelay, kAutorepeatKey);
}

void ControlStepper::stopAutorepeat()
{
    // The flag check makes a second call harmless to the scheduler: nothing is unscheduled twice.
    if (_autorepeat)
        unschedule(kAutorepeatKey);
    _autorepeat = false;
}

void ControlStepper::updateLayoutUsingTouchLocation(Vec2 location)
{
    // The border is the right edge of the minus sprite, not half the width, so sprites of unequal
    // width work. With a 40 wide minus sprite, x = 39 is minus and x = 40 is plus.
    const float middle = _minusSprite ? _minusSprite->getContentSize().width : getContentSize().width / 2;
    // A part that cannot step any further is treated as not touched, unless wrapping gives it
    // somewhere to go.
    const bool atMinimum = !_wraps && _value <= _minimumValue;
    const bool atMaximum = !_wraps && _value >= _maximumValue;
    if (location.x < middle && !atMinimum) {
        _touchedPart = Part::MINUS;
        if (_minusSprite)
            _minusSprite->setColor(Color3B::GRAY);
        if (_plusSprite)
            _plusSprite->setColor(Color3B::WHITE);
    } else if (location.x >= middle && !atMaximum) {
        _touchedPart = Part::PLUS;
        if (_minusSprite)
            _minusSprite->setColor(Color3B::WHITE);
        if (_plusSprite)
            _plusSprite->setColor(Color3B::GRAY);
    } else {
        _touchedPart = Part::NONE;
        if (_minusSprite)
            _minusSprite->setColor(Color3B::WHITE);
        if (_plusSprite)
            _plusSprite->setColor(Color3B::WHITE);
    }
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*)
{
    if (!acceptsTouch(touch))
        return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    // The touch is still claimed, so that it can slide to the other part and start stepping there.
    if (_touchedPart == Part::NONE)
        return true;
    // The first step is immediate and sends its event whatever _continuous says; only the repeats
    // depend on that flag.
    setValueWithSendingEvent(_value + (_touchedPart == Part::MINUS ? -_stepValue : _stepValue), true);
    if (_autorepeat)
        stopAutorepeat();
    startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*)
{
    if (isTouchInside(touch)) {
        const Part before = _touchedPart;
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        _touchInsideFlag = true;
        // Sliding to the other part drops the running timer, so the new direction waits for the
        // full start delay before its first step.
        if (before != _touchedPart && _autorepeat)
            stopAutorepeat();
        if (_touchedPart != Part::NONE && !_autorepeat)
            startAutorepeat();
        return;
    }
    // Outside the stepper the repeat stops. Since the part and the flag are both reset, sliding
    // back in starts a fresh repeat through the branch above.
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    if (_minusSprite)
        _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite)
        _plusSprite->setColor(Color3B::WHITE);
    stopAutorepeat();
}

void ControlStepper::onTouchEnded(Touch* touch, Event*)
{
    if (_minusSprite)
        _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite)
        _plusSprite->setColor(Color3B::WHITE);
    // Read before stopAutorepeat clears the flag, as the event below depends on it.
    const bool repeated = _autorepeat;
    stopAutorepeat();
    _touchedPart = Part::NONE;
    // One event stands for the repeats that step made silently. A touch released outside sends
    // none.
    if (repeated && !_continuous && isTouchInside(touch))
        sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

} // namespace cc::extension
