/*
 * Lets a colour be picked by touch, with a ring for hue and a square for saturation and
 * brightness. A touch is converted to the space of the node the sprites are drawn on, measured
 * from the picker's start position, turned into values and announced with VALUE_CHANGED. The
 * colour picker holds one picker of each kind and hears them through their event callbacks. It
 * keeps its own hue, saturation and brightness, from which it makes the node's colour before
 * sending its own event. Setting a colour from code runs the other way, from RGB back to HSV.
 */
#include "extension/ControlPickers.h"

#include <algorithm>
#include <cmath>

#include "2d/NodeAncestry.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "base/Touch.h"

namespace cc::extension {

namespace {

// The hue picker's ring: its radius in points around the start position.
constexpr float kHueRadius = 80.0f;

// Without a target the sprite has no parent, so locationOnTarget fails and a picker with such a
// background ignores touches.
Sprite* placeholder(Node* target, Vec2 pos, int z)
{
    Sprite* sprite = Sprite::create();
    sprite->setPosition(pos);
    if (target)
        target->addChild(sprite, z);
    return sprite;
}

// The touch in the space of the node the picker draws on (its background's
// parent); false when there is none.
bool locationOnTarget(const Sprite* background, Touch* touch, Vec2& location)
{
    if (!touch || !background || !background->getParent())
        return false;
    location = background->getParent()->convertToNodeSpace(touch->getLocation());
    return true;
}

// HSV (hue in degrees, saturation and value 0..1) as RGB bytes.
Color3B hsvToRgb(float hue, float saturation, float value)
{
    // The wrap makes 360 degrees the same red as 0, and a negative hue counts as 0. h is then at
    // least 0 and below 6, so the default case below is the last sector, 300 to 360 degrees.
    const float h = std::fmod(std::max(0.0f, hue), 360.0f) / 60.0f;
    // c is the gap between the strongest and weakest channel, x how far the middle one stands
    // above the weakest, and m lifts all three to the wanted value. Hue 210, saturation 0.5, value
    // 0.8 gives h 3.5, c 0.4 and x 0.2, so g is 0.2 and b 0.4; with m at 0.4 the bytes are 102,
    // 153, 204.
    const float c = value * saturation;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const float m = value - c;
    auto byte = [m](float v) { return static_cast<GLubyte>(std::lround(std::clamp(v + m, 0.0f, 1.0f) * 255.0f)); };
    return Color3B(byte(r), byte(g), byte(b));
}

} // namespace

// Hue picker -----------------------------------------------------------------

ControlHuePicker* ControlHuePicker::create(Node* target, Vec2 pos)
{
    auto* picker = new ControlHuePicker();
    return autoreleasedIf(picker, picker->initWithTargetAndPos(target, pos));
}

ControlHuePicker::~ControlHuePicker() = default;

bool ControlHuePicker::initWithTargetAndPos(Node* target, Vec2 pos)
{
    if (!Control::init())
        return false;
    // Both sprites are children of the target, not of the picker; the higher z draws the slider
    // over the background.
    setBackground(placeholder(target, pos, 0));
    setSlider(placeholder(target, pos, 1));
    _startPos = pos;
    _hue = 0.0f;
    _huePercentage = 0.0f;
    setContentSize(Size(2 * kHueRadius, 2 * kHueRadius));
    return true;
}

// The percentage setter clamps and then writes _hue again, so 450 ends up as 360 and -90 as 0.
void ControlHuePicker::setHue(float hueValue)
{
    _hue = hueValue;
    setHuePercentage(hueValue / 360.0f);
}

void ControlHuePicker::setHuePercentage(float hueValueInPercent)
{
    _huePercentage = std::clamp(hueValueInPercent, 0.0f, 1.0f);
    _hue = _huePercentage * 360.0f;
    if (_slider) {
        // The angle runs counterclockwise from the right of the start position: 0.25 is a hue of
        // 90 and puts the slider 80 points straight above it.
        const float angle = _huePercentage * 2.0f * static_cast<float>(M_PI);
        _slider->setPosition(
            Vec2(_startPos.x + kHueRadius * std::cos(angle), _startPos.y + kHueRadius * std::sin(angle)));
    }
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

// Touches are tested in the target's space, where the start position is.
bool ControlHuePicker::isTouchInside(Touch* touch)
{
    Vec2 location;
    return locationOnTarget(_background, touch, location) &&
           std::hypot(location.x - _startPos.x, location.y - _startPos.y) <= kHueRadius;
}

void ControlHuePicker::updateFromLocation(Vec2 location)
{
    float angle = std::atan2(location.y - _startPos.y, location.x - _startPos.x);
    // atan2 gives -pi to pi, so the lower half is shifted up a full turn. A touch straight below
    // the start position gives -pi/2, then 3pi/2, which is 0.75 or hue 270.
    if (angle < 0)
        angle += 2.0f * static_cast<float>(M_PI);
    setHuePercentage(angle / (2.0f * static_cast<float>(M_PI)));
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event* event)
{
    if (!acceptsTouch(touch))
        return false;
    // A press is handled as a move, so the hue jumps to the touched angle at once.
    onTouchMoved(touch, event);
    return true;
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event*)
{
    Vec2 location;
    // There is no inside test here, so a drag that leaves the ring still sets the hue by its
    // angle.
    if (locationOnTarget(_background, touch, location))
        updateFromLocation(location);
}

// Saturation and brightness picker -------------------------------------------

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, Vec2 pos)
{
    auto* picker = new ControlSaturationBrightnessPicker();
    return autoreleasedIf(picker, picker->initWithTargetAndPos(target, pos));
}

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() = default;

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, Vec2 pos)
{
    if (!Control::init())
        return false;
    // The parts are held (drawn on the target).
    holdInSlot(this, _background, placeholder(target, pos, 0));
    // The rising z values stack the overlay, shadow and slider over the background in that order.
    holdInSlot(this, _overlay, placeholder(target, pos, 1));
    holdInSlot(this, _shadow, placeholder(target, pos, 2));
    holdInSlot(this, _slider, placeholder(target, pos, 3));
    _startPos = pos;
    setContentSize(Size(kSide, kSide));
    return true;
}

// Sends no event, which lets ControlColourPicker::setColor move the slider without being called
// back; updateFromLocation sends the event for touches.
void ControlSaturationBrightnessPicker::setValues(float saturation, float brightness)
{
    _saturation = std::clamp(saturation, 0.0f, 1.0f);
    _brightness = std::clamp(brightness, 0.0f, 1.0f);
    if (_slider)
        _slider->setPosition(Vec2(_startPos.x + _saturation * kSide, _startPos.y + _brightness * kSide));
}

// The square spans kSide points right and up from the start position.
bool ControlSaturationBrightnessPicker::isTouchInside(Touch* touch)
{
    Vec2 location;
    return locationOnTarget(_background, touch, location) && location.x >= _startPos.x &&
           location.x <= _startPos.x + kSide && location.y >= _startPos.y && location.y <= _startPos.y + kSide;
}

void ControlSaturationBrightnessPicker::updateFromLocation(Vec2 location)
{
    // A point 75 right and 150 up from the start position gives 0.5 and 1. Drags beyond the square
    // are held at its edge by the clamping in setValues.
    setValues((location.x - _startPos.x) / kSide, (location.y - _startPos.y) / kSide);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event* event)
{
    if (!acceptsTouch(touch))
        return false;
    onTouchMoved(touch, event);
    return true;
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*)
{
    Vec2 location;
    if (locationOnTarget(_background, touch, location))
        updateFromLocation(location);
}

// Colour picker --------------------------------------------------------------

ControlColourPicker* ControlColourPicker::create()
{
    auto* picker = new ControlColourPicker();
    return autoreleasedIf(picker, picker->init());
}

// The callbacks capture this object's raw pointer, and a picker may live on if something else
// holds it, so they must be cleared here.
ControlColourPicker::~ControlColourPicker()
{
    if (_huePicker)
        _huePicker->setEventCallback(nullptr);
    if (_colourPicker)
        _colourPicker->setEventCallback(nullptr);
}

bool ControlColourPicker::init()
{
    if (!Control::init())
        return false;
    setBackground(placeholder(this, Vec2::ZERO, 0));
    // The ring's centre at x -90 makes it span -170 to -10, and the square spans 10 to 160 across
    // and -75 to 75 up, leaving 20 points between them.
    setHuePicker(ControlHuePicker::create(this, Vec2(-kHueRadius - 10.0f, 0.0f)));
    setcolourPicker(ControlSaturationBrightnessPicker::create(this, Vec2(10.0f, -75.0f)));
    addChild(_huePicker);
    addChild(_colourPicker);
    _hue = 0.0f;
    _saturation = 0.0f;
    _brightness = 0.0f;
    return true;
}

// The pickers tell the colour picker directly; scripts hear the colour
// picker's own events.
template <class Picker>
void ControlColourPicker::listenTo(RefPtr<Picker>& field, Picker* picker,
                                   void (ControlColourPicker::*changed)(Ref*, Control::EventType))
{
    if (picker == field)
        return;
    // Keeps the replaced picker alive until its callback is cleared, as the slot may have held the
    // last reference to it.
    RefPtr<Picker> old = field;
    if (!holdInSlot(this, field, picker)) {
        log("ControlColourPicker - a picker that is the colour picker itself or holds it: refused");
        return;
    }
    // Done only once the new picker is accepted; after a refusal the old one stays in the slot and
    // is still heard.
    if (old)
        old->setEventCallback(nullptr);
    if (picker)
        picker->setEventCallback([this, changed](Control* sender, int events) {
            // The events arrive as a bit mask, so the bit is tested and other events are dropped.
            if (events & static_cast<int>(EventType::VALUE_CHANGED))
                (this->*changed)(sender, EventType::VALUE_CHANGED);
        });
}

void ControlHuePicker::setBackground(Sprite* sprite)
{
    if (!holdInSlot(this, _background, sprite))
        log("ControlHuePicker::setBackground - the sprite is the picker itself or holds it: refused");
}

void ControlHuePicker::setSlider(Sprite* sprite)
{
    if (!holdInSlot(this, _slider, sprite))
        log("ControlHuePicker::setSlider - the sprite is the picker itself or holds it: refused");
}

void ControlColourPicker::setBackground(Sprite* sprite)
{
    if (!holdInSlot(this, _background, sprite))
        log("ControlColourPicker::setBackground - the sprite is the picker itself or holds it: refused");
}

void ControlColourPicker::setHuePicker(ControlHuePicker* picker)
{
    listenTo(_huePicker, picker, &ControlColourPicker::hueSliderValueChanged);
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker)
{
    listenTo(_colourPicker, picker, &ControlColourPicker::colourSliderValueChanged);
}

// Calls the base setter on purpose. This class's setColor would work the HSV values out again from
// rounded bytes, and at brightness 0 the chosen hue and saturation would be lost, since black
// gives 0 for both.
void ControlColourPicker::applyHsv() { Control::setColor(hsvToRgb(_hue, _saturation, _brightness)); }

void ControlColourPicker::setColor(const Color3B& color)
{
    Control::setColor(color);
    const float r = color.r / 255.0f, g = color.g / 255.0f, b = color.b / 255.0f;
    const float high = std::max({r, g, b}), low = std::min({r, g, b}), delta = high - low;
    float hue = 0.0f;
    // Greys have no spread between channels: they keep hue 0 and skip a division by zero. For 102,
    // 153, 204 the spread is 0.4 and blue is highest, so the hue is 60 * (-0.2 / 0.4 + 4) = 210.
    if (delta > 0) {
        if (high == r)
            hue = 60.0f * std::fmod((g - b) / delta, 6.0f);
        else if (high == g)
            hue = 60.0f * ((b - r) / delta + 2.0f);
        else
            hue = 60.0f * ((r - g) / delta + 4.0f);
        // Happens when red is highest and blue exceeds green: 255, 0, 128 gives about -30, which
        // becomes 330.
        if (hue < 0)
            hue += 360.0f;
    }
    _hue = hue;
    _saturation = high > 0 ? delta / high : 0.0f;
    _brightness = high;
    if (_colourPicker)
        _colourPicker->setValues(_saturation, _brightness);
}

// The pickers take touches themselves, so the state has to be passed on to each.
void ControlColourPicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    if (_huePicker)
        _huePicker->setEnabled(enabled);
    if (_colourPicker)
        _colourPicker->setEnabled(enabled);
}

// Only the hue is taken from the sender, so the saturation and brightness chosen earlier stay. A
// sender of another type is ignored.
void ControlColourPicker::hueSliderValueChanged(Ref* sender, Control::EventType)
{
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (!picker)
        return;
    _hue = picker->getHue();
    applyHsv();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, Control::EventType)
{
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!picker)
        return;
    _saturation = picker->getSaturation();
    _brightness = picker->getBrightness();
    applyHsv();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

} // namespace cc::extension
