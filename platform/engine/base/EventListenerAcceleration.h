// Listener of accelerometer readings.
#pragma once

#include <functional>

#include "base/EventListener.h"

namespace cc {

class Acceleration;

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);
    EventListenerAcceleration() = default;
    // Must run before the listener is used: the constructor alone leaves the type UNKNOWN and the
    // listener id empty.
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

    // Available once the callback is set.
    bool checkAvailable() override;
    // Carries over the callback only; the enabled flag, priority and node of the copy start from
    // their defaults.
    EventListenerAcceleration* clone() override;

private:
    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

} // namespace cc
