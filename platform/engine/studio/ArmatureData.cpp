// The armature data records.
#include "studio/ArmatureData.h"

#include <algorithm>

#include "base/Autoreleased.h"

namespace ccs {

namespace {

// Creates, copies and collects the plain records that describe armatures, their bones, movements
// and key frames. Each create() goes through one helper that returns an autoreleased object, so a
// caller who wants to keep a record must retain it or add it to a container that does. Copying
// runs up the class chain, each class adding its own fields to those of its base. The add methods
// file records by the name they carry at that moment, so the name must be set first; key frames
// are placed by index instead.
template <class T>
T* made()
{
    auto* object = new T;
    object->autorelease();
    return object;
}

} // namespace

BaseData* BaseData::create() { return made<BaseData>(); }

void BaseData::copy(const BaseData* other)
{
    if (!other)
        return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    isUseColorInfo = other->isUseColorInfo;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

void BaseData::setColor(const cc::Color4B& color)
{
    // Leaves isUseColorInfo as it was; setting a colour does not switch its use on.
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

cc::Color4B BaseData::getColor() const
{
    // The channels are ints and the casts keep only their low 8 bits: 256 would come out as 0 and
    // -1 as 255.
    return cc::Color4B(static_cast<cc::GLubyte>(r), static_cast<cc::GLubyte>(g), static_cast<cc::GLubyte>(b),
                       static_cast<cc::GLubyte>(a));
}

DisplayData* DisplayData::create() { return made<DisplayData>(); }

const std::string DisplayData::changeDisplayToTexture(const std::string& displayName)
{
    std::string textureName = displayName;
    // Only the last extension goes: "hero.v2.psd" gives "hero.v2.png", and "hero" gives
    // "hero.png".
    const size_t dot = textureName.find_last_of('.');
    if (dot != std::string::npos)
        textureName.erase(dot);
    return textureName + ".png";
}

void DisplayData::copy(DisplayData* other)
{
    if (!other)
        return;
    displayName = other->displayName;
    displayType = other->displayType;
}

SpriteDisplayData* SpriteDisplayData::create() { return made<SpriteDisplayData>(); }

void SpriteDisplayData::copy(DisplayData* other)
{
    DisplayData::copy(other);
    // The cast gives null for null or another kind of display, and then skinData stays unchanged.
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(other))
        skinData.copy(&sprite->skinData);
}

ArmatureDisplayData* ArmatureDisplayData::create() { return made<ArmatureDisplayData>(); }
ParticleDisplayData* ParticleDisplayData::create() { return made<ParticleDisplayData>(); }

BoneData* BoneData::create() { return made<BoneData>(); }

void BoneData::addDisplayData(DisplayData* displayData) { displayDataList.pushBack(displayData); }

ArmatureData* ArmatureData::create() { return made<ArmatureData>(); }

void ArmatureData::addBoneData(BoneData* boneData)
{
    if (!boneData)
        return;
    // Must run before the insert, which would make every name look known. A replaced bone keeps
    // its old place in the order.
    if (!boneDataDic.at(boneData->name))
        boneOrder.push_back(boneData->name);
    boneDataDic.insert(boneData->name, boneData);
}

FrameData* FrameData::create() { return made<FrameData>(); }

void FrameData::copy(const BaseData* other)
{
    BaseData::copy(other);
    // A plain BaseData source changes only the base fields. frameID is not copied, so the target
    // keeps its own position in a track.
    if (auto* frame = dynamic_cast<const FrameData*>(other)) {
        duration = frame->duration;
        displayIndex = frame->displayIndex;
        tweenFrame = frame->tweenFrame;
        blendFunc = frame->blendFunc;
        strEvent = frame->strEvent;
        strMovement = frame->strMovement;
        strSound = frame->strSound;
    }
}

MovementBoneData* MovementBoneData::create() { return made<MovementBoneData>(); }

// Frames stay sorted by their index, so a tween finds its pair by search.
void MovementBoneData::addFrameData(FrameData* frameData)
{
    if (!frameData)
        return;
    ssize_t at = frameList.size();
    // Stops at an equal index, so duplicates keep the order they were added in: 5 added to 0, 5,
    // 10 lands at position 2, before 10.
    while (at > 0 && frameList.at(at - 1)->frameID > frameData->frameID)
        --at;
    frameList.insert(at, frameData);
}

MovementData* MovementData::create() { return made<MovementData>(); }

void MovementData::addMovementBoneData(MovementBoneData* movBoneData)
{
    if (movBoneData)
        movBoneDataDic.insert(movBoneData->name, movBoneData);
}

AnimationData* AnimationData::create() { return made<AnimationData>(); }

void AnimationData::addMovement(MovementData* movData)
{
    if (!movData)
        return;
    // Lists each name once, so replacing a movement leaves the positions of the others unchanged.
    if (!movementDataDic.at(movData->name))
        movementNames.push_back(movData->name);
    movementDataDic.insert(movData->name, movData);
}

ContourData* ContourData::create() { return made<ContourData>(); }

TextureData* TextureData::create() { return made<TextureData>(); }

void TextureData::addContourData(ContourData* contourData) { contourDataList.pushBack(contourData); }

} // namespace ccs
