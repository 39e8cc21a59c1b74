// Listener of mouse buttons, moves and scrolls.
#pragma once

#include <functional>

#include "base/EventListener.h"

namespace cc {

class EventMouse;

class EventListenerMouse : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();
    EventListenerMouse() = default;
    bool init();

    // No single callback is required, so a listener with none set is accepted too and simply
    // ignores its events.
    bool checkAvailable() override { return true; }
    EventListenerMouse* clone() override;

    // All four may be left empty; each is looked up when an event arrives, so a later assignment
    // takes effect at once.
    std::function<void(EventMouse*)> onMouseDown;
    std::function<void(EventMouse*)> onMouseUp;
    std::function<void(EventMouse*)> onMouseMove;
    std::function<void(EventMouse*)> onMouseScroll;
};

} // namespace cc
