// The base of the extension controls. Real: enabled, selected and
// highlighted flags with the state they make, a one-by-one touch listener
// that swallows the touches the control takes (hidden or disabled controls
// take none), touch tests against the bounding box, and control events
// sent to the script engine as a mask (one handler kind per bit).
// Simplified: in place of target/action lists one engine-side callback per
// control, which the colour picker uses to follow its pickers.
#pragma once

#include <functional>

#include "2d/Layer.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "base/RefPtr.h"

namespace cc::extension {

class Control : public Layer {
public:
    enum class EventType {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    enum class State { NORMAL = 1 << 0, HIGH_LIGHTED = 1 << 1, DISABLED = 1 << 2, SELECTED = 1 << 3 };

    static Control* create();

    Control() = default;
    ~Control() override;
    bool init() override;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    State getState() const { return _state; }

    // Sends the events of the mask to the control's script handlers.
    virtual void sendActionsForControlEvents(EventType events);
    void sendActionsForControlEvents(int events);
    // Receives every event the control sends, before its script handlers.
    void setEventCallback(std::function<void(Control*, int events)> callback) { _eventCallback = std::move(callback); }
    // Brings the control's children in line with its state.
    virtual void needsLayout() {}
    // Whether the control and every ancestor are visible.
    bool hasVisibleParents() const;
    // The touch inside the control's bounding box (in its parent's space).
    virtual bool isTouchInside(Touch* touch);
    // The touch location in the control's own space.
    virtual Vec2 getTouchLocation(Touch* touch);

    virtual bool onTouchBegan(Touch*, Event*) { return false; }
    virtual void onTouchMoved(Touch*, Event*) {}
    virtual void onTouchEnded(Touch*, Event*) {}
    virtual void onTouchCancelled(Touch*, Event*) {}

protected:
    // Whether a touch may start on the control now.
    bool acceptsTouch(Touch* touch);
    void updateState();

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    State _state = State::NORMAL;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
    std::function<void(Control*, int)> _eventCallback;
};

inline int operator|(Control::EventType a, Control::EventType b) { return static_cast<int>(a) | static_cast<int>(b); }

} // namespace cc::extension
