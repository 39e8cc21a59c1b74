// Records that bridges hand to LuaEngine::dispatchHandlerKindEvent and
// dispatchTableDataSourceEvent: the source object and a kind-specific payload.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace cc {
class Ref;
class Event;
class Touch;
class Acceleration;
} // namespace cc

namespace ccs {
class Armature;
class Bone;
} // namespace ccs

// Source object (listener, view, manager...) and the payload below.
struct HandlerKindEventRecord {
    cc::Ref* source;
    void* payload;
};

// 21-26 scroll and table view: the cell (kinds 23-26).
struct TableViewEventPayload {
    cc::Ref* cell;
};

// 27-29 table data source: the cell index.
struct TableDataSourcePayload {
    const ssize_t* index;
};

// 31-33 assets manager: the progress or error code.
struct AssetsManagerEventPayload {
    int value;
};

// 35 armature events: kind 0 movement (ArmatureMovementEventData), 1 frame
// (ArmatureFrameEventData), 2 load progress (float).
struct ArmatureEventData {
    int eventType;
    void* eventData;
};

struct ArmatureMovementEventData {
    ccs::Armature* armature;
    int movementType;
    std::string movementID;
};

struct ArmatureFrameEventData {
    ccs::Bone* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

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
