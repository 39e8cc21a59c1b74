// The payload of the armature bridge's handler kind (35), pushed to its
// handler by the function that registerArmatureEventKind files.
#pragma once

#include <string>

namespace ccs {
class Armature;
class Bone;
} // namespace ccs

// eventType 0 movement (ArmatureMovementEventData), 1 frame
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

// Files the pusher of kind 35 (done by the armature extras' registration).
void registerArmatureEventKind();
