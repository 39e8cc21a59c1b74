// Stand-in types of the engine: Controller events.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Event.h"

namespace cc {

class EventController : public Event {};

} // namespace cc
