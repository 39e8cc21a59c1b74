// The records an armature file becomes once loaded: bone data with its
// displays, armatures of bones, movements with per-bone key frames,
// animations of movements, textures with their contours, and the display
// descriptions. Real: containers by name and by index; index getters check
// their range and give null outside it. Simplified: skews and rotations are
// kept in degrees.
#pragma once

#include <string>
#include <vector>

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/Vec2.h"

namespace ccs {

// What a display shows; scripts read it as a number.
enum DisplayType { kDisplaySprite = 0, kDisplayArmature = 1, kDisplayParticle = 2, kDisplayNone = 3 };

// The common transform and colour of a bone, a key frame or a skin.
class BaseData : public cc::Ref {
public:
    static BaseData* create();

    virtual void copy(const BaseData* other);
    void setColor(const cc::Color4B& color);
    cc::Color4B getColor() const;

    float x = 0, y = 0;
    int zOrder = 0;
    float skewX = 0, skewY = 0;
    float scaleX = 1, scaleY = 1;
    bool isUseColorInfo = false;
    int a = 255, r = 255, g = 255, b = 255;
};

class DisplayData : public cc::Ref {
public:
    static DisplayData* create();
    // The texture name of a display name: its extension dropped, ".png" added.
    static const std::string changeDisplayToTexture(const std::string& displayName);

    virtual void copy(DisplayData* other);

    DisplayType displayType = kDisplayNone;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();
    SpriteDisplayData() { displayType = kDisplaySprite; }
    void copy(DisplayData* other) override;

    BaseData skinData;
};

class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = kDisplayArmature; }
};

class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = kDisplayParticle; }
};

class BoneData : public BaseData {
public:
    static BoneData* create();
    virtual bool init() { return true; }
    void addDisplayData(DisplayData* displayData);
    DisplayData* getDisplayData(int index) const { return displayDataList.at(index); }

    std::string name;
    std::string parentName;
    cc::Vector<DisplayData*> displayDataList;
};

class ArmatureData : public cc::Ref {
public:
    static ArmatureData* create();
    virtual bool init() { return true; }
    // Bones keep the order they were added in; a name added again replaces.
    void addBoneData(BoneData* boneData);
    BoneData* getBoneData(const std::string& boneName) const { return boneDataDic.at(boneName); }

    std::string name;
    cc::Map<std::string, BoneData*> boneDataDic;
    std::vector<std::string> boneOrder;
    float dataVersion = 0.1f;
};

class FrameData : public BaseData {
public:
    static FrameData* create();
    void copy(const BaseData* other) override;

    int frameID = 0;
    int duration = 1;
    bool tweenFrame = true;
    int displayIndex = 0;
    cc::BlendFunc blendFunc = cc::BlendFunc::ALPHA_PREMULTIPLIED;
    std::string strEvent;
    std::string strMovement;
    std::string strSound;
};

class MovementBoneData : public cc::Ref {
public:
    static MovementBoneData* create();
    virtual bool init() { return true; }
    void addFrameData(FrameData* frameData);
    FrameData* getFrameData(int index) const { return frameList.at(index); }

    float delay = 0;
    float scale = 1;
    float duration = 0;
    std::string name;
    cc::Vector<FrameData*> frameList;
};

class MovementData : public cc::Ref {
public:
    static MovementData* create();
    void addMovementBoneData(MovementBoneData* movBoneData);
    MovementBoneData* getMovementBoneData(const std::string& boneName) const
    {
        return movBoneDataDic.at(boneName);
    }

    std::string name;
    int duration = 0;
    float scale = 1;
    int durationTo = 0;
    bool loop = true;
    cc::Map<std::string, MovementBoneData*> movBoneDataDic;
};

class AnimationData : public cc::Ref {
public:
    static AnimationData* create();
    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName) const { return movementDataDic.at(movementName); }
    ssize_t getMovementCount() const { return movementDataDic.size(); }

    std::string name;
    cc::Map<std::string, MovementData*> movementDataDic;
    std::vector<std::string> movementNames;
};

class ContourData : public cc::Ref {
public:
    static ContourData* create();
    virtual bool init() { return true; }
    virtual void addVertex(const cc::Vec2& vertex) { vertexList.push_back(vertex); }

    std::vector<cc::Vec2> vertexList;
};

class TextureData : public cc::Ref {
public:
    static TextureData* create();
    virtual bool init() { return true; }
    void addContourData(ContourData* contourData);
    ContourData* getContourData(int index) const { return contourDataList.at(index); }

    std::string name;
    float width = 0, height = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    cc::Vector<ContourData*> contourDataList;
};

} // namespace ccs
