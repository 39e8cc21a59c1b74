// Armatures of the skeleton kit stand-in: the armature, its slots, its
// animation player and the animation states it plays.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DragonBonesCore.h"

namespace dragonBones {

class Animation;
class AnimationState;
class IArmatureProxy;
class IEventDispatcher;
class CCArmatureDisplay;

// A 2D pose: position, rotation in degrees and scale.
struct Transform {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// A key of a timeline: its time in seconds, up to two values, and whether
// the values move on linearly to the next key (else they hold).
struct TimelineKey {
    float time = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    bool tween = false;
};

// The timelines of one bone or slot in one animation.
struct BoneTimeline {
    std::string bone;
    std::vector<TimelineKey> translate, rotate, scale;
};
struct SlotTimeline {
    std::string slot;
    std::vector<TimelineKey> display;  // a: the display index
};

// A bone: its setup pose, the offset the animations add to it this step, and
// its pose in the armature (after its parents').
class Bone : public TransformObject {
public:
    ~Bone() override { forgetScriptObject(this); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<Bone>(); }
    const std::string& getName() const { return name; }
    Bone* getParent() const { return parent; }

    std::string name;
    Bone* parent = nullptr;
    Transform origin;
    Transform animationPose;
    Transform global;
};

// An event key of an animation: its time in seconds, its event type
// ("frameEvent" or "soundEvent") and its name.
struct FrameEvent {
    float time = 0.0f;
    std::string type;
    std::string name;
};

// What the kit tells an armature's display: the type ("start",
// "loopComplete", "complete", "fadeIn", "fadeInComplete", "fadeOut",
// "fadeOutComplete", "frameEvent", "soundEvent"), the key's name for frame
// and sound events, and where it comes from.
class EventObject : public BaseObject {
public:
    static constexpr const char* START = "start";
    static constexpr const char* LOOP_COMPLETE = "loopComplete";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* FADE_IN = "fadeIn";
    static constexpr const char* FADE_IN_COMPLETE = "fadeInComplete";
    static constexpr const char* FADE_OUT = "fadeOut";
    static constexpr const char* FADE_OUT_COMPLETE = "fadeOutComplete";
    static constexpr const char* FRAME_EVENT = "frameEvent";
    static constexpr const char* SOUND_EVENT = "soundEvent";

    std::size_t getClassTypeIndex() const override { return typeIndexOf<EventObject>(); }

    std::string type;
    std::string name;
    Armature* armature = nullptr;
    AnimationState* animationState = nullptr;
};

class Slot : public TransformObject {
public:
    // A slot leaves its armature's list, and its child armature, when it goes.
    ~Slot() override;
    std::size_t getClassTypeIndex() const override { return typeIndexOf<Slot>(); }
    const std::string& getName() const { return name; }
    bool getVisible() const { return _visible; }
    void setVisible(bool value) { _visible = value; }
    int getDisplayIndex() const { return _displayIndex; }
    void setDisplayIndex(int value) { _setDisplayIndex(value, false); }
    // Shows the display of the current index (none for an index out of range).
    virtual void _updateDisplay() {}
    bool _setDisplayIndex(int value, bool isAnimation = false);
    bool _setZorder(int value);
    int getZOrder() const { return _zOrder; }
    void invalidUpdate() { ++_updates; }
    void updateTransformAndMatrix() { _updateTransform(); }
    // The bone the slot follows; null for none.
    Bone* getParent() const { return _parent; }
    void setParent(Bone* bone) { _parent = bone; }
    // Places the display where the slot's bone is.
    virtual void _updateTransform() {}
    void update(int) {}
    Armature* getChildArmature() const { return _childArmature; }
    void setChildArmature(Armature* value);
    // Whether the slot's display covers the point (in the armature's space).
    virtual bool containsPoint(float, float) { return false; }
    int intersectsSegment(float, float, float, float, Point* = nullptr, Point* = nullptr, Point* = nullptr)
    {
        return 0;
    }
    void replaceDisplayData(DisplayData*, int = -1) {}
    void setDisplay(void*, int) {}
    void* getRawDisplay() const { return nullptr; }
    void* getDisplay() const { return nullptr; }
    void* getMeshDisplay() const { return nullptr; }
    SlotData* getSlotData() const { return nullptr; }
    virtual void _updateColor() {}
    virtual void _updateBlendMode() {}
    virtual void _updateVisible() {}

    std::string name;
    int displayCount = 1;
    // The names of the slot's displays in the skin it was built with.
    std::vector<std::string> displayNames;

private:
    bool _visible = true;
    int _displayIndex = 0;
    int _zOrder = 0;
    int _updates = 0;
    Armature* _childArmature = nullptr;
    Bone* _parent = nullptr;
    friend class Armature;
    Armature* _armature = nullptr;  // the armature whose list holds the slot
    bool _kitOwned = false;         // made by a factory: released with its armature
};

class AnimationState : public BaseObject {
public:
    ~AnimationState() override
    {
        forgetKitEventSource(this);
        forgetScriptObject(this);
    }
    static std::size_t getTypeIndex() { return typeIndexOf<AnimationState>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<AnimationState>(); }
    void init(Armature*, AnimationData*, AnimationConfig*) {}
    const std::string& getName() const { return name; }
    bool isPlaying() const { return _playing && !isCompleted(); }
    bool isCompleted() const { return playTimes > 0 && _currentPlayTimes >= static_cast<unsigned>(playTimes); }
    void play() { _playing = true; }
    void stop() { _playing = false; }
    void fadeOut(float fadeOutTime, bool pausePlayhead = true);
    bool isFadeIn() const { return _fadeState < 0; }
    bool isFadeOut() const { return _fadeState > 0; }
    bool isFadeComplete() const { return _fadeState == 0; }
    float getCurrentTime() const { return _time; }
    void setCurrentTime(float value);
    float getTotalTime() const { return totalTime; }
    unsigned getCurrentPlayTimes() const { return _currentPlayTimes; }
    void addBoneMask(const std::string& boneName, bool recursive = true);
    void removeBoneMask(const std::string& boneName, bool recursive = true);
    bool containsBoneMask(const std::string& boneName) const;
    void removeAllBoneMask() { _boneMask.clear(); }
    AnimationData* getAnimationData() const { return nullptr; }
    void advanceTime(float passedTime, float cacheFrameRate);
    float weight() const { return _fadeWeight; }

    std::string name;
    std::string group;
    int layer = 0;
    int playTimes = -1;
    float totalTime = 0.0f;
    float fadeTotalTime = 0.0f;
    bool pausePlayheadOnFade = true;

private:
    friend class Animation;
    void post(const char* type, const std::string& eventName = "");
    // The event keys in (from, to] of one pass; from 0 inclusive at the start.
    void postKeys(float from, float to, bool fromStart);

    Armature* _armature = nullptr;
    const std::vector<FrameEvent>* _keys = nullptr;
    bool _started = false;
    bool _fadeOutPosted = true;
    bool _playing = true;
    float _time = 0.0f;
    unsigned _currentPlayTimes = 0;
    int _fadeState = 0;  // -1 fading in, 0 done, 1 fading out
    float _fadeTime = 0.0f;
    float _fadeWeight = 1.0f;
    std::vector<std::string> _boneMask;
};

class Animation : public BaseObject {
public:
    ~Animation() override;
    static std::size_t getTypeIndex() { return typeIndexOf<Animation>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<Animation>(); }
    // Only an armature's own animation is bound to it: one made elsewhere
    // would outlive the armature with a pointer to it.
    void init(Armature* armature);
    void reset();
    void stop(const std::string& animationName);
    AnimationState* playConfig(AnimationConfig*) { return nullptr; }
    AnimationState* play(const std::string& animationName = "", int playTimes = -1);
    AnimationState* fadeIn(const std::string& animationName, float fadeInTime = -1.0f, int playTimes = -1,
                           int layer = 0, const std::string& group = "", int fadeOutMode = 3);
    AnimationState* gotoAndPlayByTime(const std::string& animationName, float time = 0.0f, int playTimes = -1);
    AnimationState* gotoAndPlayByFrame(const std::string& animationName, unsigned frame = 0, int playTimes = -1);
    AnimationState* gotoAndPlayByProgress(const std::string& animationName, float progress = 0.0f,
                                          int playTimes = -1);
    AnimationState* gotoAndStopByTime(const std::string& animationName, float time = 0.0f);
    AnimationState* gotoAndStopByFrame(const std::string& animationName, unsigned frame = 0);
    AnimationState* gotoAndStopByProgress(const std::string& animationName, float progress = 0.0f);
    AnimationState* getState(const std::string& animationName) const;
    bool hasAnimation(const std::string& animationName) const { return _durations.count(animationName) != 0; }
    bool isPlaying() const;
    bool isCompleted() const;
    const std::string& getLastAnimationName() const { return _lastName; }
    AnimationState* getLastAnimationState() const { return _lastState; }
    const std::vector<std::string>& getAnimationNames() const { return _names; }
    AnimationConfig* getAnimationConfig() const { return nullptr; }
    void advanceTime(float passedTime);

    // Animations known to the player: name, duration in seconds, event keys
    // and timelines.
    void addAnimation(const std::string& name, float duration, unsigned frameRate = 24,
                      std::vector<FrameEvent> events = {}, std::vector<BoneTimeline> bones = {},
                      std::vector<SlotTimeline> slots = {});
    float timeScale = 1.0f;

private:
    std::vector<std::unique_ptr<AnimationState>> _states;
    std::map<std::string, float> _durations;
    std::map<std::string, unsigned> _frameRates;
    friend class Armature;
    std::map<std::string, std::vector<FrameEvent>> _events;
    std::map<std::string, std::vector<BoneTimeline>> _boneTimelines;
    std::map<std::string, std::vector<SlotTimeline>> _slotTimelines;
    // Poses the armature's bones and slots from the states' timelines.
    void applyTimelines();
    std::vector<std::string> _names;
    std::string _lastName;
    AnimationState* _lastState = nullptr;
    Armature* _armature = nullptr;
};

class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;
    virtual bool hasDBEventListener(const std::string& type) const = 0;
    virtual void dispatchDBEvent(const std::string& type, EventObject* value) = 0;
};

class IArmatureProxy : public IEventDispatcher {
public:
    virtual void dbInit(Armature* armature) = 0;
    virtual void dbClear() = 0;
    virtual void dbUpdate() = 0;
    virtual void dispose(bool disposeProxy = true) = 0;
    virtual Armature* getArmature() const = 0;
    virtual Animation* getAnimation() const = 0;
};

// The animatable interface comes first, so an armature and its animatable
// interface share one address.
class Armature : public IAnimatable, public BaseObject {
public:
    Armature();
    ~Armature() override;
    static std::size_t getTypeIndex() { return typeIndexOf<Armature>(); }
    std::size_t getClassTypeIndex() const override { return typeIndexOf<Armature>(); }
    void init(ArmatureData*, IArmatureProxy*, void*, void*) {}
    // Detaches the armature and hands it and its slots back to the kit,
    // which destroys them at its next time step.
    void dispose();
    void advanceTime(float passedTime) override;
    void setClock(WorldClock* clock) override;
    WorldClock* getClock() const override { return _clock; }
    IAnimatable* getAnimatable() { return this; }
    const std::string& getName() const { return name; }
    Animation* getAnimation() const { return _animation.get(); }
    IArmatureProxy* getProxy() const { return _proxy; }
    IEventDispatcher* getEventDispatcher() const { return _proxy; }
    CCArmatureDisplay* getDisplayProxy() const;
    void setProxy(IArmatureProxy* proxy) { _proxy = proxy; }
    void* getDisplay() const { return nullptr; }
    void* getReplacedTexture() const { return nullptr; }
    void setReplacedTexture(void*) {}
    ArmatureData* getArmatureData() const { return nullptr; }
    Slot* getParent() const { return _parent; }
    void setParent(Slot* parent) { _parent = parent; }
    bool getFlipX() const { return _flipX; }
    bool getFlipY() const { return _flipY; }
    void setFlipX(bool value) { _flipX = value; invalidUpdate("", false); }
    void setFlipY(bool value) { _flipY = value; invalidUpdate("", false); }
    unsigned getCacheFrameRate() const { return _cacheFrameRate; }
    void setCacheFrameRate(unsigned value) { _cacheFrameRate = value; }
    void invalidUpdate(const std::string& boneName = "", bool updateSlot = false);
    unsigned invalidations() const { return _invalidations; }
    Slot* getSlot(const std::string& slotName) const;
    void addSlot(Slot* slot, const std::string& boneName);
    void removeSlot(Slot* slot);
    // Takes the slot out of any other armature's list first.
    void _addSlotToSlotList(Slot* slot);
    // A slot the armature releases with itself (the factory's).
    void _addOwnedSlot(Slot* slot);
    void _removeSlotFromSlotList(Slot* slot);
    const std::vector<Slot*>& getSlots() const { return _slots; }
    Bone* getBone(const std::string& boneName) const;
    // Adds the bone under the named parent (none for an empty or unknown name).
    void addBone(Bone* bone, const std::string& parentName);
    void removeBone(Bone* bone);
    void _addBoneToBoneList(Bone* bone);
    void _removeBoneFromBoneList(Bone* bone);
    const std::vector<Bone*>& getBones() const { return _bones; }
    // Each bone's pose in the armature from its parents' (parents first),
    // then the slots' displays placed on their bones.
    void updateBones();
    void addConstraint(Constraint*) {}
    void _bufferAction(ActionData*, bool) {}
    void _sortZOrder(const short*, unsigned) {}
    Bone* getBoneByDisplay(void*) const { return nullptr; }
    Slot* getSlotByDisplay(void*) const { return nullptr; }
    Slot* containsPoint(float x, float y) const;
    Slot* intersectsSegment(float, float, float, float, Point* = nullptr, Point* = nullptr, Point* = nullptr) const
    {
        return nullptr;
    }

    std::string name;

private:
    std::unique_ptr<Animation> _animation;
    std::vector<Slot*> _slots;
    std::vector<Bone*> _bones;
    IArmatureProxy* _proxy = nullptr;
    WorldClock* _clock = nullptr;
    Slot* _parent = nullptr;
    bool _flipX = false;
    bool _flipY = false;
    unsigned _cacheFrameRate = 0;
    unsigned _invalidations = 0;
    bool _disposed = false;
    void release();
    void updateBonePoses();
};

}  // namespace dragonBones
