/*
 * Keeps the flags of a touch control, derives its single state from them and passes its events on.
 * Each flag setter stores the flag, recomputes the state and then calls needsLayout, so an
 * override there already sees the new state. The touch tests serve subclasses: acceptsTouch
 * decides whether a touch may start, and their handlers send the events, which reach the
 * engine-side callback first and the script engine after it.
 */
#include "extension/Control.h"

#include "2d/EventDispatcher.h"
#include "base/Autoreleased.h"
#include "base/EventListenerTouch.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "extension/NodeSupport.h"

namespace cc::extension {

Control* Control::create()
{
    auto* control = new Control();
    return autoreleasedIf(control, control->init());
}

Control::~Control()
{
    if (_touchListener && _eventDispatcher)
        _eventDispatcher->removeEventListener(_touchListener);
}

bool Control::init()
{
    if (!Layer::init())
        return false;
    _enabled = true;
    _selected = false;
    _highlighted = false;
    updateState();
    // A second init keeps the listener it already has, so a touch is not delivered twice.
    if (!_touchListener)
        _touchListener = listenToTouches(this, true);
    return true;
}

void Control::updateState()
{
    // The order is the precedence: a control highlighted and then disabled is DISABLED, and turns
    // HIGH_LIGHTED again when enabled, since the flags are kept.
    if (!_enabled)
        _state = State::DISABLED;
    else if (_highlighted)
        _state = State::HIGH_LIGHTED;
    else if (_selected)
        _state = State::SELECTED;
    else
        _state = State::NORMAL;
}

void Control::setEnabled(bool enabled)
{
    _enabled = enabled;
    updateState();
    needsLayout();
}

void Control::setSelected(bool selected)
{
    _selected = selected;
    updateState();
    needsLayout();
}

void Control::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    updateState();
    needsLayout();
}

void Control::sendActionsForControlEvents(EventType events) { sendActionsForControlEvents(static_cast<int>(events)); }

void Control::sendActionsForControlEvents(int events)
{
    if (!events)
        return;
    // Handlers may release the control: keep it until the dispatch is over.
    retain();
    if (_eventCallback)
        _eventCallback(this, events);
    if (auto* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        int mask = events;
        BasicScriptData data(static_cast<Ref*>(this), &mask);
        ScriptEvent event(ScriptEventKind::ControlEvent, &data);
        engine->dispatchScriptEvent(&event);
    }
    release();
}

bool Control::hasVisibleParents() const { return hasVisibleAncestors(this); }

bool Control::isTouchInside(Touch* touch)
{
    if (!touch)
        return false;
    Vec2 location = touch->getLocation();
    // Without a parent the location is compared unconverted.
    if (getParent())
        location = getParent()->convertToNodeSpace(location);
    return getBoundingBox().containsPoint(location);
}

Vec2 Control::getTouchLocation(Touch* touch) { return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO; }

bool Control::acceptsTouch(Touch* touch)
{
    return touch && _enabled && isVisible() && hasVisibleParents() && isTouchInside(touch);
}

} // namespace cc::extension
