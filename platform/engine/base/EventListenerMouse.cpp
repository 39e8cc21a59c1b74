/*
 * Builds listeners that route each mouse event to one of four public callbacks according to its
 * kind. The lambda given to the base looks the callback up at call time, so callbacks may be
 * assigned after create() and replaced later.
 */
#include "base/EventListenerMouse.h"

#include "base/EventMouse.h"

namespace cc {

const std::string EventListenerMouse::LISTENER_ID = "__cc_mouse";

EventListenerMouse* EventListenerMouse::create()
{
    auto* listener = new EventListenerMouse();
    listener->init();
    listener->autorelease();
    return listener;
}

bool EventListenerMouse::init()
{
    return EventListener::init(Type::MOUSE, LISTENER_ID, [this](Event* event) {
        auto* mouseEvent = static_cast<EventMouse*>(event);
        // Stays null for MOUSE_NONE, which has no callback.
        const std::function<void(EventMouse*)>* callback = nullptr;
        switch (mouseEvent->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN: callback = &onMouseDown; break;
        case EventMouse::MouseEventType::MOUSE_UP: callback = &onMouseUp; break;
        case EventMouse::MouseEventType::MOUSE_MOVE: callback = &onMouseMove; break;
        case EventMouse::MouseEventType::MOUSE_SCROLL: callback = &onMouseScroll; break;
        case EventMouse::MouseEventType::MOUSE_NONE: break;
        }
        // The first test covers an event kind without a callback, the second a callback nobody
        // set; calling an empty std::function would throw.
        if (callback && *callback)
            (*callback)(mouseEvent);
    });
}

EventListenerMouse* EventListenerMouse::clone()
{
    // create() binds the new lambda to the copy, so only the four callbacks need copying.
    auto* listener = EventListenerMouse::create();
    listener->onMouseDown = onMouseDown;
    listener->onMouseUp = onMouseUp;
    listener->onMouseMove = onMouseMove;
    listener->onMouseScroll = onMouseScroll;
    return listener;
}

} // namespace cc
