/*
 * Adapts the generic listener callback to one that receives an acceleration reading. The typed
 * callback is stored first, then the base gets a lambda that unpacks the event and forwards to it.
 */
#include "base/EventListenerAcceleration.h"

#include "base/EventAcceleration.h"

namespace cc {

const std::string EventListenerAcceleration::LISTENER_ID = "__cc_acceleration";

EventListenerAcceleration* EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback)
{
    auto* listener = new EventListenerAcceleration();
    listener->init(callback);
    listener->autorelease();
    return listener;
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    onAccelerationEvent = callback;
    // The lambda holds a raw this, so it must not outlive the listener. The cast is unchecked: an
    // event of another class would be misread.
    return EventListener::init(Type::ACCELERATION, LISTENER_ID, [this](Event* event) {
        if (onAccelerationEvent)
            onAccelerationEvent(&static_cast<EventAcceleration*>(event)->getAcceleration(), event);
    });
}

bool EventListenerAcceleration::checkAvailable() { return onAccelerationEvent != nullptr; }

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    // Going through create() gives the clone a lambda bound to itself, not to this listener.
    return EventListenerAcceleration::create(onAccelerationEvent);
}

} // namespace cc
