// 3D animations and the action that plays them. Animations come from glTF
// files (bone curves of translation, rotation and scale) or from a JSON
// file of names and durations without curves (docs/3d.md). Animate3D maps
// its time (start, length, speed, reversed play, frame ranges) into the
// animation and adds the curves' poses, with its weight, to the bones of the
// same names in its Sprite3D's skeleton; an Animate3D that starts while
// another plays on the same sprite fades in over the class-wide transition
// time while the other fades out. Quality: none holds each key without
// interpolation, low interpolates linearly, high turns rotations along the
// sphere.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "3d/AnimationCurve.h"
#include "actions/ActionInterval.h"
#include "base/RefPtr.h"
#include "base/Value.h"

namespace cc {

// An animation as read from a file; no Lua form.
struct Animation3DData {
    std::string name;
    float duration = 0.0f;
    std::vector<BoneCurve> curves;
};

class Animation3D : public Ref {
public:
    // The named animation of the file (the first when the name is empty),
    // made once and kept in the animation cache; null when the file or the
    // animation does not read.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");
    bool initWithFile(const std::string& filename, const std::string& animationName);
    bool init(const Animation3DData& data);
    float getDuration() const { return _duration; }
    const std::string& getName() const { return _name; }
    const std::vector<BoneCurve>& getBoneCurves() const { return _curves; }
    // Null when no curve moves that bone.
    const BoneCurve* getBoneCurveByName(const std::string& name) const;

private:
    std::string _name;
    float _duration = 0.0f;
    std::vector<BoneCurve> _curves;
};

// The animations made from files, each kept under "<full path>#<name>"
// (held) until the cache is emptied: the director's purgeCachedData does.
class Animation3DCache {
public:
    static Animation3DCache* getInstance();
    static void destroyInstance();
    // Null when none is kept under the key.
    Animation3D* getAnimation(const std::string& key) const;
    void addAnimation(const std::string& key, Animation3D* animation);
    void removeAllAnimations() { _animations.clear(); }
    size_t getAnimationCount() const { return _animations.size(); }

private:
    std::map<std::string, RefPtr<Animation3D>> _animations;
};

enum class Animate3DQuality { QUALITY_NONE = 0, QUALITY_LOW, QUALITY_HIGH };

class Animate3D : public ActionInterval {
public:
    // The whole animation, or `duration` seconds of it from `fromTime`
    // (clamped to the animation); null for a null animation.
    static Animate3D* create(Animation3D* animation);
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    // Frames startFrame to endFrame at frameRate frames a second.
    static Animate3D* createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate = 30);
    static float getTransitionTime() { return transitionTime(); }
    // Only a time of 0 or more is stored.
    static void setTransitionTime(float time)
    {
        if (time >= 0)
            transitionTime() = time;
    }

    ~Animate3D() override;
    bool init(Animation3D* animation);
    bool init(Animation3D* animation, float fromTime, float duration);
    bool initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate);

    // A negative speed plays backwards; the action lasts the original
    // interval over the speed's size.
    void setSpeed(float speed);
    float getSpeed() const { return _speed; }
    void setWeight(float weight) { _weight = weight < 0 ? 0 : weight; }
    float getWeight() const { return _weight; }
    void setQuality(Animate3DQuality quality) { _quality = quality; }
    Animate3DQuality getQuality() const { return _quality; }
    void setOriginInterval(float interval);
    float getOriginInterval() const { return _originInterval; }
    void setKeyFrameUserInfo(int keyFrame, const ValueMap& userInfo) { _keyFrameUserInfos[keyFrame] = userInfo; }
    const ValueMap* getKeyFrameUserInfo(int keyFrame) const;
    // Leaves the running set of its target (another Animate3D may then
    // start on it without a transition).
    void removeFromMap();

    Animation3D* getAnimation() const { return _animation; }
    float getStart() const { return _start; }
    // The animation time (seconds into the animation) of the last update.
    float getLastTime() const { return _lastTime; }

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    static float& transitionTime();
    // Adds the animation's poses at `time` to the target's bones.
    void applyPoses(float time, float weight, const void* source) const;

    RefPtr<Animation3D> _animation;
    float _start = 0.0f;
    float _originInterval = 0.0f;
    float _speed = 1.0f;
    float _weight = 1.0f;
    float _lastTime = 0.0f;
    Animate3DQuality _quality = Animate3DQuality::QUALITY_LOW;
    std::map<int, ValueMap> _keyFrameUserInfos;
    // The animation this one took over from, fading out; set while it
    // fades, and the flag of an action another has taken over from.
    RefPtr<Animate3D> _fadingFrom;
    float _transition = 0.0f;
    bool _superseded = false;
    // The node this action is filed under in the running set, held while it
    // is: the target can change (setTarget) without the entry going stale.
    RefPtr<Node> _runningOn;
};

} // namespace cc
