/*
 * Loads bone animations from glTF or JSON files, keeps them in a cache, and plays them on the
 * skeleton of a Sprite3D. Animation3D holds the name, length and curves; Animate3D is the action
 * that turns its progress into a time in the animation and adds weighted poses to the bones. A map
 * from target to running action lets a newly started one find the one it replaces and fade over
 * from it. startWithTarget makes the entry, and stop or destruction removes it.
 */
#include "3d/Animation3D.h"

#include <algorithm>
#include <cmath>

#include "2d/CachePurges.h"
#include "3d/Sprite3D.h"
#include "3d/Sprite3DCache.h"
#include "base/Autoreleased.h"
#include "base/JsonText.h"
#include "platform/FileUtils.h"

namespace cc {

namespace {

// The Animate3D running on each target.
std::map<Node*, Animate3D*>& runningAnimates()
{
    // The pointers are plain and keep nothing alive. An entry stays valid because removeFromMap
    // runs on stop and in the destructor.
    static std::map<Node*, Animate3D*> running;
    return running;
}

} // namespace

Animation3DCache* Animation3DCache::getInstance()
{
    // Creating the cache also registers its purge, so that happens once. The cache object itself
    // is never deleted; a purge only empties it.
    static Animation3DCache* instance = [] {
        auto* cache = new Animation3DCache();
        addCachePurge([cache] { cache->removeAllAnimations(); });
        return cache;
    }();
    return instance;
}

void Animation3DCache::destroyInstance() { getInstance()->removeAllAnimations(); }

Animation3D* Animation3DCache::getAnimation(const std::string& key) const
{
    auto found = _animations.find(key);
    return found == _animations.end() ? nullptr : found->second.get();
}

// A later animation under the same key replaces the earlier one, and null is ignored.
void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation)
{
    if (animation)
        _animations[key] = animation;
}

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName)
{
    const std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
    // Using the full path lets different spellings of one file share an entry; a file that is not
    // found falls back to the name given. With the name "walk" the key ends in "#walk", with an
    // empty name in "#".
    const std::string key = (full.empty() ? filename : full) + "#" + animationName;
    Animation3DCache* cache = Animation3DCache::getInstance();
    if (Animation3D* kept = cache->getAnimation(key))
        return kept;
    auto* animation = new Animation3D();
    if (!animation->initWithFile(filename, animationName)) {
        animation->release();
        return nullptr;
    }
    cache->addAnimation(key, animation);
    animation->autorelease();
    return animation;
}

// An empty animationName takes the first usable entry, otherwise the first with that exact name.
// glTF files supply name, duration and curves, other files are read as JSON for name and duration.
bool Animation3D::initWithFile(const std::string& filename, const std::string& animationName)
{
    if (isGltfPath(filename)) {
        const std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
        std::shared_ptr<const GltfModel> model = full.empty() ? nullptr : Sprite3DCache::getInstance()->getGltfModel(full);
        if (!model)
            return false;
        for (const GltfAnimation& animation : model->animations) {
            if (!animationName.empty() && animationName != animation.name)
                continue;
            Animation3DData data;
            data.name = animation.name;
            data.duration = animation.duration;
            data.curves = animation.curves;
            return init(data);
        }
        return false;
    }
    const std::string text = FileUtils::getInstance()->getStringFromFile(filename);
    rapidjson::Document doc;
    if (text.empty() || parseJsonText(doc, text).IsError() || !doc.IsObject())
        return false;
    auto list = doc.FindMember("animations");
    if (list == doc.MemberEnd() || !list->value.IsArray())
        return false;
    for (const auto& entry : list->value.GetArray()) {
        if (!entry.IsObject())
            continue;
        auto name = entry.FindMember("name");
        auto duration = entry.FindMember("duration");
        // An entry without a text name or a number as duration is skipped, not treated as a
        // failure of the file. The test is written as not (duration >= 0), so that NaN is refused
        // along with negative values.
        if (name == entry.MemberEnd() || !name->value.IsString() || duration == entry.MemberEnd() ||
            !duration->value.IsNumber() || !(duration->value.GetDouble() >= 0))
            continue;
        if (!animationName.empty() && animationName != name->value.GetString())
            continue;
        Animation3DData data;
        data.name = name->value.GetString();
        data.duration = static_cast<float>(duration->value.GetDouble());
        return init(data);
    }
    return false;
}

bool Animation3D::init(const Animation3DData& data)
{
    _name = data.name;
    _duration = data.duration;
    _curves = data.curves;
    return true;
}

// The pointer leads into _curves and holds only until init replaces them; null means the animation
// has no curve for that bone.
const BoneCurve* Animation3D::getBoneCurveByName(const std::string& name) const
{
    for (const BoneCurve& curve : _curves)
        if (curve.boneName == name)
            return &curve;
    return nullptr;
}

// Returned by reference so that callers can set it; the value, in seconds, is shared by all
// animations. Zero or less turns the fade off.
float& Animate3D::transitionTime()
{
    static float time = 0.1f;
    return time;
}

Animate3D* Animate3D::create(Animation3D* animation)
{
    auto* action = new Animate3D();
    return autoreleasedIf(action, action->init(animation));
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration)
{
    auto* action = new Animate3D();
    return autoreleasedIf(action, action->init(animation, fromTime, duration));
}

Animate3D* Animate3D::createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate)
{
    auto* action = new Animate3D();
    return autoreleasedIf(action, action->initWithFrames(animation, startFrame, endFrame, frameRate));
}

bool Animate3D::init(Animation3D* animation)
{
    return animation && init(animation, 0.0f, animation->getDuration());
}

bool Animate3D::init(Animation3D* animation, float fromTime, float duration)
{
    if (!animation)
        return false;
    const float total = animation->getDuration();
    _animation = animation;
    // The section is held inside the animation. With a length of 2 seconds, a start of 1.5 and a
    // duration of 1 give _start 1.5 and an interval of 0.5.
    _start = std::clamp(fromTime, 0.0f, total);
    _originInterval = std::clamp(duration, 0.0f, total - _start);
    _speed = 1.0f;
    return initWithDuration(_originInterval);
}

bool Animate3D::initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate)
{
    // The frame rate is tested before it divides. Frames 30 to 60 at 30 per second give a start of
    // 1 second and a length of 1 second.
    if (!animation || frameRate <= 0 || endFrame < startFrame)
        return false;
    return init(animation, startFrame / frameRate, (endFrame - startFrame) / frameRate);
}

void Animate3D::setSpeed(float speed)
{
    _speed = speed;
    // Only the size of the speed changes the duration: an interval of 3 seconds lasts 1.5 at speed
    // 2 and also at -2. The sign is read later, in startWithTarget and update. Speed 0 keeps the
    // plain interval, avoiding a division by zero.
    setDuration(speed == 0 ? _originInterval : _originInterval / std::fabs(speed));
}

void Animate3D::setOriginInterval(float interval)
{
    _originInterval = std::max(0.0f, interval);
    // Applies the speed again, so that the duration follows the new interval.
    setSpeed(_speed);
}

const ValueMap* Animate3D::getKeyFrameUserInfo(int keyFrame) const
{
    auto found = _keyFrameUserInfos.find(keyFrame);
    return found == _keyFrameUserInfos.end() ? nullptr : &found->second;
}

Animate3D::~Animate3D() { removeFromMap(); }

void Animate3D::removeFromMap()
{
    if (Node* node = _runningOn) {
        auto found = runningAnimates().find(node);
        // A newer animation may have taken over the node's entry, so it is erased only while it
        // still names this one.
        if (found != runningAnimates().end() && found->second == this)
            runningAnimates().erase(found);
        _runningOn = nullptr;
    }
    _fadingFrom = nullptr;
}

Animate3D* Animate3D::clone() const
{
    auto* copy = new Animate3D();
    copy->init(_animation, _start, _originInterval);
    // Must follow init, which sets the speed back to 1.
    copy->setSpeed(_speed);
    copy->_weight = _weight;
    copy->_quality = _quality;
    copy->_keyFrameUserInfos = _keyFrameUserInfos;
    return autoreleasedIf(copy, true);
}

Animate3D* Animate3D::reverse() const
{
    Animate3D* copy = clone();
    // The same section with the speed's sign turned; its duration stays the same.
    copy->setSpeed(-_speed);
    return copy;
}

void Animate3D::startWithTarget(Node* target)
{
    // Clears what an earlier run left behind. When the same action starts again on its node, its
    // own entry is gone before the search below.
    removeFromMap();
    ActionInterval::startWithTarget(target);
    _superseded = false;
    _fadingFrom = nullptr;
    // Another animation still playing on the sprite fades out while this
    // one fades in.
    auto found = runningAnimates().find(target);
    if (found != runningAnimates().end() && found->second != this && transitionTime() > 0) {
        _fadingFrom = found->second;
        _fadingFrom->_superseded = true;
        // The replaced animation lets go of the one it was itself fading from. If C starts while B
        // is still fading over from A, C carries only B along.
        _fadingFrom->_fadingFrom = nullptr;
        _transition = transitionTime();
    }
    if (target) {
        runningAnimates()[target] = this;
        _runningOn = target;
    }
    // Playing backwards begins at the end of the section.
    _lastTime = _speed < 0 ? _start + _originInterval : _start;
}

void Animate3D::stop()
{
    removeFromMap();
    ActionInterval::stop();
}

// Does nothing for a target that is not a Sprite3D, or for a weight of zero or less. The source
// marks whose pose it is, so that two animations can pose one bone and one of them can be removed
// later.
void Animate3D::applyPoses(float time, float weight, const void* source) const
{
    auto* sprite = dynamic_cast<Sprite3D*>(_target);
    if (!sprite || !_animation || weight <= 0)
        return;
    CurveSampling sampling;
    // QUALITY_NONE switches interpolation off and QUALITY_HIGH adds slerp for rotations; any other
    // quality interpolates without slerp.
    sampling.interpolate = _quality != Animate3DQuality::QUALITY_NONE;
    sampling.slerp = _quality == Animate3DQuality::QUALITY_HIGH;
    Skeleton3D* skeleton = sprite->getSkeleton();
    for (const BoneCurve& curve : _animation->getBoneCurves()) {
        Bone3D* bone = skeleton->getBoneByName(curve.boneName);
        // Curves for bones this skeleton does not have are passed over.
        if (!bone)
            continue;
        // The rest pose is filled in first, so whatever the sampling leaves untouched stays at
        // rest.
        Vec3 translation = bone->getRestTranslation();
        Quaternion rotation = bone->getRestRotation();
        Vec3 scale = bone->getRestScale();
        sampleTrack(curve.translation, time, sampling, &translation);
        sampleTrack(curve.rotation, time, sampling, &rotation);
        sampleTrack(curve.scale, time, sampling, &scale);
        bone->addPose(source, translation, rotation, scale, weight);
    }
}

void Animate3D::update(float t)
{
    // With _start 1, an interval of 2 and t at 0.25, forward play samples at 1.5 seconds and
    // backward play at 2.5.
    const float progress = _speed < 0 ? 1.0f - t : t;
    // Set even for a superseded animation, because the one fading over from it samples it at this
    // time.
    _lastTime = _start + progress * _originInterval;
    // An animation another has taken over from moves bones only through it.
    if (_superseded)
        return;
    // The two weights move against each other. With a transition of 0.1 seconds and 0.025 elapsed,
    // this animation has 0.25 of its weight and the old one 0.75 of its own.
    float fadeIn = 1.0f;
    if (_fadingFrom) {
        // Seconds of play since the start (the action's own clock runs at
        // the speed's size).
        fadeIn = _transition > 0 ? std::min(1.0f, getElapsed() / _transition) : 1.0f;
        // The fade is complete: the old animation's poses are taken off the sprite's bones under
        // its own pointer, the source they were added with, and it is let go.
        if (fadeIn >= 1.0f) {
            if (auto* sprite = dynamic_cast<Sprite3D*>(_target))
                for (Bone3D* bone : sprite->getSkeleton()->getBones())
                    bone->removePose(_fadingFrom.get());
            _fadingFrom = nullptr;
        } else {
            _fadingFrom->applyPoses(_fadingFrom->_lastTime, _fadingFrom->_weight * (1.0f - fadeIn),
                                    _fadingFrom.get());
        }
    }
    applyPoses(_lastTime, _weight * fadeIn, this);
}

} // namespace cc
