/*
 * Keeps an on/off state and draws it by sliding a strip of sprites behind a mask. A touch marks
 * itself as moved or not, and its end turns that into a new state through setOn, which stores it,
 * lays out the strip and sends the event. layoutThumb derives every position from the state, the
 * content size and the thumb width, so it has to run after any of them changes. The strip moves
 * only when the touch ends, not along with the finger.
 */
#include "extension/ControlSwitch.h"

#include "2d/NodeAncestry.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "base/Touch.h"

namespace cc::extension {

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    auto* control = new ControlSwitch();
    return autoreleasedIf(control, control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite));
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel)
{
    auto* control = new ControlSwitch();
    return autoreleasedIf(control,
                          control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel));
}

ControlSwitch::~ControlSwitch() = default;

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite)
{
    // The labels are optional, so null stands for none, both here and in the loop that adds the
    // parts.
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel)
{
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite || !Control::init())
        return false;
    _on = true;
    _moved = false;
    // The switch holds its parts, in its clipper or taken out of it: a part
    // that holds the switch is refused.
    if (!holdInSlot(this, _maskSprite, maskSprite) || !holdInSlot(this, _onSprite, onSprite) ||
        !holdInSlot(this, _offSprite, offSprite) || !holdInSlot(this, _thumbSprite, thumbSprite) ||
        !holdInSlot(this, _onLabel, onLabel) || !holdInSlot(this, _offLabel, offLabel)) {
        log("ControlSwitch::initWithMaskSprite - a part is the switch itself or holds it: refused");
        return false;
    }
    if (_clipper) { // initialised again: the earlier parts go
        // Runs once the slots hold the new parts. The old clipper is emptied because a node can
        // have only one parent, and a part passed in again must be free to join the new clipper.
        _clipper->removeAllChildren();
        _clipper->removeFromParent();
    }
    _clipper = ClippingNode::create(maskSprite);
    _clipper->setAlphaThreshold(0.5f);
    // Without cascading, a colour or opacity change would stop at the clipper and not reach the
    // parts inside it.
    _clipper->setCascadeColorEnabled(true);
    _clipper->setCascadeOpacityEnabled(true);
    addChild(_clipper);
    // Siblings of equal order draw in the order they are added, so the thumb covers the seam
    // between the on and off sprites and the labels lie on top.
    for (Node* node : {static_cast<Node*>(onSprite), static_cast<Node*>(offSprite), static_cast<Node*>(thumbSprite),
                       static_cast<Node*>(onLabel), static_cast<Node*>(offLabel)})
        if (node)
            _clipper->addChild(node);
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The mask defines the size of the whole switch, and layoutThumb below depends on it.
    setContentSize(maskSprite->getContentSize());
    const Size size = getContentSize();
    maskSprite->setPosition(Vec2(size.width / 2, size.height / 2));
    layoutThumb();
    return true;
}

void ControlSwitch::layoutThumb()
{
    if (!_thumbSprite)
        return; // not initialised: no parts to lay out
    const Size size = getContentSize();
    const float thumbWidth = _thumbSprite->getContentSize().width;
    // With a track 100 wide and a thumb 20 wide, the middle is 90 when on and 10 when off.
    const float middle = _on ? size.width - thumbWidth / 2 : thumbWidth / 2;
    const float y = size.height / 2;
    _thumbSprite->setPosition(Vec2(middle, y));
    const float onWidth = _onSprite->getContentSize().width;
    _onSprite->setPosition(Vec2(middle - onWidth / 2, y));
    _offSprite->setPosition(Vec2(middle + _offSprite->getContentSize().width / 2, y));
    // Each label centred in the part of the track beside the thumb while its
    // state is shown; the other slides out with the strip.
    const float beside = (size.width - thumbWidth) / 2;
    // In the same example beside is 40. When on, this label stands at 40, the centre of 0..80, and
    // the off label at 140, beyond the track. When off, they stand at -40 and 60.
    if (_onLabel)
        _onLabel->setPosition(Vec2(middle - thumbWidth / 2 - beside, y));
    if (_offLabel)
        _offLabel->setPosition(Vec2(middle + thumbWidth / 2 + beside, y));
}

void ControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

// The second argument is ignored: the new layout is applied at once. The event is sent even when
// the state stays the same.
void ControlSwitch::setOn(bool isOn, bool)
{
    _on = isOn;
    layoutThumb();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch)
{
    return convertToNodeSpace(touch ? touch->getLocation() : Vec2::ZERO);
}

bool ControlSwitch::onTouchBegan(Touch* touch, Event*)
{
    if (!acceptsTouch(touch))
        return false;
    // Each touch starts as a tap; only sideways movement turns it into a drag.
    _moved = false;
    _initialTouchX = locationFromTouch(touch).x;
    if (_thumbSprite)
        _thumbSprite->setColor(Color3B::GRAY);
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*)
{
    // Any difference in x counts, with no tolerance. The flag stays set even if the finger returns
    // to its start, and vertical movement alone leaves the touch a tap.
    if (locationFromTouch(touch).x != _initialTouchX)
        _moved = true;
}

void ControlSwitch::onTouchEnded(Touch* touch, Event*)
{
    if (_thumbSprite)
        _thumbSprite->setColor(Color3B::WHITE);
    if (_moved)
        setOn(locationFromTouch(touch).x > getContentSize().width / 2, true);
    else
        setOn(!_on, true);
}

void ControlSwitch::onTouchCancelled(Touch*, Event*)
{
    if (_thumbSprite)
        _thumbSprite->setColor(Color3B::WHITE);
    // A cancelled touch keeps the state and sends no event; the parts are just put back where the
    // state wants them.
    layoutThumb();
}

} // namespace cc::extension
