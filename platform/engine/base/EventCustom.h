// An event identified by its name, with an untyped user-data pointer.
#pragma once

#include <string>

#include "base/Event.h"
#include "base/Field.h"

namespace cc {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

    const std::string& getEventName() const { return _eventName; }
    CC_FIELD(void*, _userData, UserData, nullptr)

private:
    std::string _eventName;
};

} // namespace cc
