/*
 * Builds listeners for named events by using the event name itself as the listener id. The base
 * receives a lambda that casts the event and forwards it to the typed callback.
 */
#include "base/EventListenerCustom.h"

#include "base/EventCustom.h"

namespace cc {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    auto* listener = new EventListenerCustom();
    listener->init(eventName, callback);
    listener->autorelease();
    return listener;
}

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback)
{
    _onCustomEvent = callback;
    return EventListener::init(Type::CUSTOM, listenerId, [this](Event* event) {
        if (_onCustomEvent)
            _onCustomEvent(static_cast<EventCustom*>(event));
    });
}

// Overrides the test on the typed callback that other listeners make, since the lambda already
// tolerates an empty one.
bool EventListenerCustom::checkAvailable() { return true; }

EventListenerCustom* EventListenerCustom::clone()
{
    // The listener id doubles as the event name, so it is enough to recreate the listener.
    return EventListenerCustom::create(_listenerID, _onCustomEvent);
}

} // namespace cc
