/*
 * Builds listeners that split keyboard events between a press and a release callback. Both are
 * public members filled in after create(), and the lambda given to the base picks one per event.
 */
#include "base/EventListenerKeyboard.h"

namespace cc {

const std::string EventListenerKeyboard::LISTENER_ID = "__cc_keyboard";

EventListenerKeyboard* EventListenerKeyboard::create()
{
    auto* listener = new EventListenerKeyboard();
    listener->init();
    listener->autorelease();
    return listener;
}

bool EventListenerKeyboard::init()
{
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        // Both operands are members of the same type, so this binds to the chosen one without
        // copying it. With only onKeyPressed set, a release selects the empty onKeyReleased and is
        // dropped below.
        const auto& callback = keyboardEvent->isPressed() ? onKeyPressed : onKeyReleased;
        if (callback)
            callback(keyboardEvent->getKeyCode(), event);
    });
}

bool EventListenerKeyboard::checkAvailable() { return onKeyPressed || onKeyReleased; }

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = onKeyPressed;
    listener->onKeyReleased = onKeyReleased;
    return listener;
}

} // namespace cc
