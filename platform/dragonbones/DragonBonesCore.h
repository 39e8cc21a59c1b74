// Core of the skeleton kit stand-in: pooled objects, the animatable interface,
// the world clock and the types the scripts can only pass as nil.
#pragma once

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

namespace dragonBones {

class Armature;
class WorldClock;
class BaseObject;
class Bone;
class EventObject;

// Kit types that are only ever passed by pointer through the scripts.
struct ActionData {};
struct AnimationConfig {};
struct AnimationData {};
struct ArmatureData {};
struct Constraint {};
struct DisplayData {};
struct Point {
    float x = 0.0f;
    float y = 0.0f;
};
struct SkinData {};
struct SlotData {};
struct UserData {};
struct TextureAtlasHandle {};
using SkinNames = std::vector<std::string>;
using FrameIndices = std::vector<unsigned int>;

// Tells the script engine that a kit object is gone, so that a script value
// still holding it reads as null. Each class calls it with its own address,
// the one its values are pushed under.
void forgetScriptObject(void* object);

// Hands a kit object the kit no longer uses to the process-wide instance,
// which destroys it at its next time step.
void releaseKitObject(BaseObject* object);

// Queues an event of the kit; the process-wide instance hands it to its
// armature's display at the end of its time step.
void queueKitEvent(EventObject* event);
// Takes an armature off the lists of the factories that built it (it was
// disposed or destroyed).
void forgetBuiltArmature(const Armature* armature);
// Drops a destroyed armature or animation state from the queued events.
void forgetKitEventSource(const void* source);

// The hash code of a class's type information, computed once per class.
template <class T>
std::size_t typeIndexOf()
{
    static const std::size_t index = typeid(T).hash_code();
    return index;
}

class BaseObject {
public:
    virtual ~BaseObject() = default;
    virtual std::size_t getClassTypeIndex() const = 0;
};

class TransformObject : public BaseObject {};

class IAnimatable {
public:
    virtual ~IAnimatable() = default;
    virtual void advanceTime(float passedTime) = 0;
    virtual void setClock(WorldClock* clock) = 0;
    virtual WorldClock* getClock() const = 0;
};

// Advances the animatables added to it; a negative time is "now" (zero).
class WorldClock : public IAnimatable {
public:
    explicit WorldClock(float time = -1.0f);
    ~WorldClock() override;
    static WorldClock* getStaticClock();
    static std::size_t getTypeIndex() { return typeIndexOf<WorldClock>(); }

    void advanceTime(float passedTime) override;
    void setClock(WorldClock* clock) override;
    WorldClock* getClock() const override { return _clock; }
    bool contains(const IAnimatable* value) const;
    void add(IAnimatable* value);
    void remove(IAnimatable* value);
    void clear();

    float time = 0.0f;
    float timeScale = 1.0f;

private:
    std::vector<IAnimatable*> _animatables;
    WorldClock* _clock = nullptr;
};

}  // namespace dragonBones
