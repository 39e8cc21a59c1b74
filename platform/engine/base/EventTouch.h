// A touch event: its phase and the touches it carries.
#pragma once

#include <vector>

#include "base/Event.h"
#include "base/Field.h"

namespace cc {

class Touch;

class EventTouch : public Event {
public:
    static const int MAX_TOUCHES = 15;

    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) {}

    CC_FIELD(EventCode, _eventCode, EventCode, EventCode::BEGAN)
    CC_FIELD_REF(std::vector<Touch*>, _touches, Touches, {})
};

} // namespace cc
