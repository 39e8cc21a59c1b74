// A mouse event: kind, button, cursor in view coordinates and scroll amounts.
#pragma once

#include "base/Event.h"
#include "base/Field.h"
#include "math/Math.h"

namespace cc {

// Keeps a short cursor history next to the kind, button and scroll amounts. The points are stored
// in view coordinates; the getters with InView in their name return them as they are, the others
// convert them on each call.
class EventMouse : public Event {
public:
    enum class MouseEventType { MOUSE_NONE, MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE, MOUSE_SCROLL };
    enum class MouseButton {
        BUTTON_UNSET = -1,
        BUTTON_LEFT = 0,
        BUTTON_RIGHT = 1,
        BUTTON_MIDDLE = 2,
        BUTTON_4 = 3,
        BUTTON_5 = 4,
        BUTTON_6 = 5,
        BUTTON_7 = 6,
        BUTTON_8 = 7,
    };

    // Only the kind is fixed here; button, scroll and cursor keep their defaults until set.
    explicit EventMouse(MouseEventType mouseEventCode) : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

    MouseEventType getMouseEventType() const { return _mouseEventType; }
    void setScrollData(float scrollX, float scrollY)
    {
        _scrollX = scrollX;
        _scrollY = scrollY;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }

    // Moves the cursor, in view coordinates; the first call sets the start.
    void setCursorPosition(float x, float y);
    CC_FIELD(MouseButton, _mouseButton, MouseButton, MouseButton::BUTTON_UNSET)
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Subtracts the converted points, not the stored view ones, so the result follows the
    // converted axes. It is zero after a single setCursorPosition call.
    Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

private:
    MouseEventType _mouseEventType;
    // Repeats the coordinates of _point; setCursorPosition writes both, so they must be changed
    // together.
    float _x = 0;
    float _y = 0;
    float _scrollX = 0;
    float _scrollY = 0;
    // Set by the first setCursorPosition call and not reset, so _startPoint stays put for the life
    // of the event object.
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    // With cursor calls (10, 20) and then (14, 25), this holds (10, 20) and _point holds (14, 25).
    Vec2 _prevPoint;
};

} // namespace cc
