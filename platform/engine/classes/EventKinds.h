// Stand-in types of the engine: Event and listener kinds beyond the dispatcher core.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Event.h"
#include "base/EventListener.h"

namespace cc {

class EventController : public Event {};
class EventFocus : public Event {};
class EventListenerFocus : public EventListener {};
class EventListenerController : public EventListener {};

} // namespace cc
