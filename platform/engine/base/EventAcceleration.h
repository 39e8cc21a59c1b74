// An accelerometer reading and the event that carries it.
#pragma once

#include "base/Event.h"

namespace cc {

class Acceleration : public Ref {
public:
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;

    Acceleration() = default;
    // The base is built with Ref() rather than copied, so the new object starts with its own
    // reference state and takes only the reading from the source.
    Acceleration(const Acceleration& other) : Ref(), x(other.x), y(other.y), z(other.z), timestamp(other.timestamp) {}
    Acceleration& operator=(const Acceleration& other)
    {
        x = other.x;
        y = other.y;
        z = other.z;
        timestamp = other.timestamp;
        return *this;
    }
};

class EventAcceleration : public Event {
public:
    EventAcceleration() : Event(Type::ACCELERATION) {}
    explicit EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

    const Acceleration& getAcceleration() const { return _acc; }
    // The acceleration listener passes its callback a pointer obtained here, so a change made by
    // one callback is seen by later readers of the same event.
    Acceleration& getAcceleration() { return _acc; }

private:
    Acceleration _acc;
};

} // namespace cc
