// The payloads of the listener bridges' handler kinds (36-51), pushed to
// their handlers by the functions that registerListenerEventKinds files.
#pragma once

#include <vector>

namespace cc {
class Event;
class Touch;
class Acceleration;
} // namespace cc

// 36 acceleration listener.
struct AccelerationEventPayload {
    const cc::Acceleration* acceleration;
    cc::Event* event;
};

// 37 custom listener: the payload is the cc::EventCustom itself.

// 38, 39 keyboard listener.
struct KeyboardEventPayload {
    int keyCode;
    cc::Event* event;
};

// 40-43 single-touch listener.
struct TouchEventPayload {
    cc::Touch* touch;
    cc::Event* event;
};

// 44-47 multi-touch listener.
struct TouchesEventPayload {
    std::vector<cc::Touch*> touches;
    cc::Event* event;
};

// 48-51 mouse listener.
struct MouseEventPayload {
    cc::Event* event;
};

// Files the pushers of kinds 36-51 (done by each listener class's extension).
void registerListenerEventKinds();
