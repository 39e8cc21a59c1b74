// Stand-in types of the engine: Listeners of controller events.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/EventListener.h"

namespace cc {

class EventListenerController : public EventListener {};

} // namespace cc
