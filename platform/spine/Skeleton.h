// A posed instance of skeleton data: bones with local and world transforms,
// slots with their current attachment, colours and deform offsets, the draw
// order, the active skin, and the IK, transform and path constraints applied
// after the bones with the values their timelines key.
#pragma once

#include <string>
#include <vector>

#include "SkeletonData.h"

namespace spine {

class Bone {
public:
    explicit Bone(const BoneData& data) : data(&data) { setToSetupPose(); }
    void setToSetupPose();

    const BoneData* data;
    bool active = true;  // false for a skin-required bone the skin does not list
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // World transform: a b / c d and the position.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

class Slot {
public:
    explicit Slot(const SlotData& data) : data(&data) {}
    void setToSetupPose();

    const SlotData* data;
    const Attachment* attachment = nullptr;
    Color color;
    Color dark{0, 0, 0, 1};
    std::vector<float> deform;  // offsets added to the attachment's vertices; empty for none
};

// The local values a bone's world transform is computed from.
struct LocalTransform {
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
};

// The keyable values of the constraints; setBonesToSetupPose restores the
// data's values.
struct IkConstraint {
    explicit IkConstraint(const IkConstraintData& data) : data(&data) { setToSetupPose(); }
    void setToSetupPose();
    bool active = true;
    const IkConstraintData* data;
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false;
};

struct TransformConstraint {
    explicit TransformConstraint(const TransformConstraintData& data) : data(&data) { setToSetupPose(); }
    void setToSetupPose();
    bool active = true;
    const TransformConstraintData* data;
    float rotateMix = 1, translateMix = 1, scaleMix = 1, shearMix = 1;
};

struct PathConstraint {
    explicit PathConstraint(const PathConstraintData& data) : data(&data) { setToSetupPose(); }
    void setToSetupPose();
    bool active = true;
    const PathConstraintData* data;
    float position = 0, spacing = 0, rotateMix = 1, translateMix = 1;
};

class Skeleton {
public:
    explicit Skeleton(const SkeletonData& data);

    const SkeletonData& getData() const { return _data; }
    std::vector<Bone>& getBones() { return _bones; }
    const std::vector<Bone>& getBones() const { return _bones; }
    std::vector<Slot>& getSlots() { return _slots; }
    const std::vector<Slot>& getSlots() const { return _slots; }
    // Slot indexes in the order they draw.
    std::vector<int>& getDrawOrder() { return _drawOrder; }
    const std::vector<int>& getDrawOrder() const { return _drawOrder; }
    Bone* findBone(const std::string& name);
    Slot* findSlot(const std::string& name);
    std::vector<IkConstraint>& getIkConstraints() { return _ik; }
    std::vector<TransformConstraint>& getTransformConstraints() { return _transform; }
    std::vector<PathConstraint>& getPathConstraints() { return _path; }

    // World transforms of every bone, then the IK, transform and path
    // constraints in their order, each followed by the bones below those it
    // moved.
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    // Switches to the named skin; false (and nothing changed) when the data
    // has none of that name. The skin's bones and constraints become active,
    // those of other skins inactive (they are neither posed, applied nor
    // drawn). Slots showing an attachment of the old skin (or their setup
    // attachment, when there was no skin) take the new skin's attachment of
    // the same slot and name where it has one; nothing else is set up.
    bool setSkin(const std::string& name);
    const Skin* getSkin() const { return _skin; }
    // The attachment of the slot under the name: the active skin's, else the
    // default skin's; null for an empty name or none.
    const Attachment* getAttachment(int slotIndex, const std::string& name) const;
    // Shows the named attachment in the slot (an empty name clears it).
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);
    void setSlotAttachment(int slotIndex, const Attachment* attachment);

    float x = 0, y = 0;
    Color color;

private:
    void updateBone(Bone& bone);
    void updateActive();
    // Recomputes the bones below any bone marked in `moved`, marking them too.
    void updateBelow(std::vector<char>& moved);
    void applyIk(const IkConstraint& ik, std::vector<char>& moved);
    void applyTransform(const TransformConstraint& constraint, std::vector<char>& moved);
    void applyTransformLocal(const TransformConstraint& constraint, std::vector<char>& moved);
    void applyTransformRelative(const TransformConstraint& constraint, std::vector<char>& moved);
    void applyPath(const PathConstraint& constraint, std::vector<char>& moved);
    LocalTransform appliedLocal(const Bone& bone) const;

    const SkeletonData& _data;
    std::vector<Bone> _bones;
    std::vector<Slot> _slots;
    std::vector<int> _drawOrder;
    std::vector<IkConstraint> _ik;
    std::vector<TransformConstraint> _transform;
    std::vector<PathConstraint> _path;
    std::vector<std::pair<int, int>> _order;  // (kind 0 IK, 1 transform, 2 path; index) in applying order
    const Skin* _skin = nullptr;
};

}  // namespace spine
