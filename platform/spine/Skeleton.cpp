// Skeleton poses: world transforms from the bone hierarchy, skins and slot
// attachments.
#include "Skeleton.h"

#include <cmath>

namespace spine {

namespace {
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
}

void Bone::setToSetupPose()
{
    x = data.x;
    y = data.y;
    rotation = data.rotation;
    scaleX = data.scaleX;
    scaleY = data.scaleY;
}

Skeleton::Skeleton(const SkeletonData& data) : _data(data)
{
    _bones.reserve(data.bones.size());
    for (const BoneData& bone : data.bones)
        _bones.emplace_back(bone);
    _slots.reserve(data.slots.size());
    for (const SlotData& slot : data.slots)
        _slots.emplace_back(slot);
    setSlotsToSetupPose();
    updateWorldTransform();
}

Bone* Skeleton::findBone(const std::string& name)
{
    const int index = _data.findBone(name);
    return index < 0 ? nullptr : &_bones[index];
}

Slot* Skeleton::findSlot(const std::string& name)
{
    const int index = _data.findSlot(name);
    return index < 0 ? nullptr : &_slots[index];
}

// Parents come before their children in the data, so one pass suffices.
void Skeleton::updateWorldTransform()
{
    for (Bone& bone : _bones) {
        const float radians = bone.rotation * kDegreesToRadians;
        const float la = std::cos(radians) * bone.scaleX, lb = -std::sin(radians) * bone.scaleY;
        const float lc = std::sin(radians) * bone.scaleX, ld = std::cos(radians) * bone.scaleY;
        if (bone.data.parent < 0) {
            bone.a = la;
            bone.b = lb;
            bone.c = lc;
            bone.d = ld;
            bone.worldX = bone.x + x;
            bone.worldY = bone.y + y;
            continue;
        }
        const Bone& parent = _bones[bone.data.parent];
        bone.worldX = parent.a * bone.x + parent.b * bone.y + parent.worldX;
        bone.worldY = parent.c * bone.x + parent.d * bone.y + parent.worldY;
        bone.a = parent.a * la + parent.b * lc;
        bone.b = parent.a * lb + parent.b * ld;
        bone.c = parent.c * la + parent.d * lc;
        bone.d = parent.c * lb + parent.d * ld;
    }
}

void Skeleton::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose()
{
    for (Bone& bone : _bones)
        bone.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose()
{
    for (std::size_t i = 0; i < _slots.size(); ++i)
        _slots[i].attachment = getAttachment(static_cast<int>(i), _slots[i].data.attachmentName);
}

bool Skeleton::setSkin(const std::string& name)
{
    const Skin* skin = _data.findSkin(name);
    if (!skin)
        return false;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        Slot& slot = _slots[i];
        const int index = static_cast<int>(i);
        if (!_skin) {
            if (const Attachment* attachment = skin->getAttachment(index, slot.data.attachmentName))
                slot.attachment = attachment;
        } else if (slot.attachment && _skin->getAttachment(index, slot.attachment->name) == slot.attachment) {
            slot.attachment = skin->getAttachment(index, slot.attachment->name);
        }
    }
    _skin = skin;
    return true;
}

const Attachment* Skeleton::getAttachment(int slotIndex, const std::string& name) const
{
    if (name.empty())
        return nullptr;
    if (_skin)
        if (const Attachment* attachment = _skin->getAttachment(slotIndex, name))
            return attachment;
    const Skin* fallback = _data.getDefaultSkin();
    return fallback ? fallback->getAttachment(slotIndex, name) : nullptr;
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName)
{
    const int index = _data.findSlot(slotName);
    if (index < 0)
        return false;
    const Attachment* attachment = getAttachment(index, attachmentName);
    if (!attachmentName.empty() && !attachment)
        return false;
    _slots[index].attachment = attachment;
    return true;
}

}  // namespace spine
