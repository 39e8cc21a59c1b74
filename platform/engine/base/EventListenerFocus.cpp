/*
 * Builds listeners that unpack a focus event into its two widgets and pass them to a public
 * callback, which is set after create().
 */
#include "base/EventListenerFocus.h"

#include "base/EventFocus.h"

namespace cc {

const std::string EventListenerFocus::LISTENER_ID = "__cc_focus_event";

EventListenerFocus* EventListenerFocus::create()
{
    auto* listener = new EventListenerFocus();
    listener->init();
    listener->autorelease();
    return listener;
}

bool EventListenerFocus::init()
{
    return EventListener::init(Type::FOCUS, LISTENER_ID, [this](Event* event) {
        auto* focusEvent = static_cast<EventFocus*>(event);
        // The member is read at each call, so the callback can be set or replaced after init. The
        // widget losing focus is passed first, then the one gaining it.
        if (onFocusChanged)
            onFocusChanged(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    });
}

EventListenerFocus* EventListenerFocus::clone()
{
    auto* listener = EventListenerFocus::create();
    listener->onFocusChanged = onFocusChanged;
    return listener;
}

} // namespace cc
