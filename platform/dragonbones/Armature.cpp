#include "Armature.h"

#include <algorithm>
#include <cmath>

#include "CCArmatureDisplay.h"

namespace dragonBones {

Slot::~Slot()
{
    if (_armature != nullptr)
        _armature->_removeSlotFromSlotList(this);
    setChildArmature(nullptr);
    forgetScriptObject(this);
}

void Slot::setChildArmature(Armature* value)
{
    if (_childArmature != nullptr && _childArmature->getParent() == this)
        _childArmature->setParent(nullptr);
    _childArmature = value;
    if (value != nullptr) {
        if (Slot* previous = value->getParent(); previous != nullptr && previous != this)
            previous->_childArmature = nullptr;
        value->setParent(this);
    }
}

bool Slot::_setDisplayIndex(int value, bool)
{
    if (value == _displayIndex)
        return false;
    _displayIndex = value;
    _updateDisplay();
    return true;
}

bool Slot::_setZorder(int value)
{
    if (value == _zOrder)
        return false;
    _zOrder = value;
    return true;
}

void AnimationState::post(const char* type, const std::string& eventName)
{
    auto* event = new EventObject();
    event->type = type;
    event->name = eventName;
    event->armature = _armature;
    event->animationState = this;
    queueKitEvent(event);
}

void AnimationState::postKeys(float from, float to, bool fromStart)
{
    if (_keys == nullptr)
        return;
    for (const FrameEvent& key : *_keys)
        if ((fromStart ? key.time >= from : key.time > from) && key.time <= to)
            post(key.type.c_str(), key.name);
}

void AnimationState::fadeOut(float fadeOutTime, bool pausePlayhead)
{
    _fadeOutPosted = false;
    pausePlayheadOnFade = pausePlayhead;
    if (fadeOutTime <= 0.0f) {
        _fadeState = 0;
        _fadeWeight = 0.0f;
        _playing = false;
        return;
    }
    _fadeState = 1;
    _fadeTime = 0.0f;
    fadeTotalTime = fadeOutTime;
}

void AnimationState::setCurrentTime(float value)
{
    _time = std::max(0.0f, value);
    if (totalTime > 0.0f && _time > totalTime)
        _time = playTimes > 0 ? totalTime : std::fmod(_time, totalTime);
}

void AnimationState::addBoneMask(const std::string& boneName, bool)
{
    if (!containsBoneMask(boneName))
        _boneMask.push_back(boneName);
}

void AnimationState::removeBoneMask(const std::string& boneName, bool)
{
    _boneMask.erase(std::remove(_boneMask.begin(), _boneMask.end(), boneName), _boneMask.end());
}

bool AnimationState::containsBoneMask(const std::string& boneName) const
{
    return std::find(_boneMask.begin(), _boneMask.end(), boneName) != _boneMask.end();
}

void AnimationState::advanceTime(float passedTime, float)
{
    if (!std::isfinite(passedTime) || passedTime < 0.0f)
        passedTime = 0.0f;
    const bool firstStep = !_started;
    if (firstStep) {
        _started = true;
        if (_fadeState < 0)
            post(EventObject::FADE_IN);
        if (_playing)
            post(EventObject::START);
    }
    if (!_fadeOutPosted) {
        _fadeOutPosted = true;
        post(EventObject::FADE_OUT);
    }
    if (_fadeState != 0) {
        _fadeTime += passedTime;
        const float progress = fadeTotalTime > 0.0f ? std::min(1.0f, _fadeTime / fadeTotalTime) : 1.0f;
        _fadeWeight = _fadeState < 0 ? progress : 1.0f - progress;
        if (progress >= 1.0f) {
            if (_fadeState > 0)
                _playing = false;
            post(_fadeState > 0 ? EventObject::FADE_OUT_COMPLETE : EventObject::FADE_IN_COMPLETE);
            _fadeState = 0;
        }
        if (_fadeState > 0 && pausePlayheadOnFade)
            return;
    }
    if (!_playing || isCompleted())
        return;
    float from = _time;
    bool fromStart = firstStep && _time <= 0.0f;
    _time += passedTime;
    if (totalTime <= 0.0f)
        return;
    // Each pass ends in a loop or the end of the play; a huge step posts the
    // keys of at most a few passes.
    int passes = 0;
    while (_time >= totalTime && !isCompleted()) {
        if (passes == 4 && _time >= 2.0f * totalTime) {
            // Skip whole passes at once, short of the last play; the time
            // keeps its place in the pass.
            double skip = std::floor(static_cast<double>(_time) / totalTime) - 1.0;
            if (playTimes > 0)
                skip = std::min(skip, static_cast<double>(playTimes) - _currentPlayTimes - 1.0);
            if (skip > 0.0) {
                _currentPlayTimes += static_cast<unsigned>(std::min(skip, 4.0e9));
                _time = std::fmod(_time, totalTime) + totalTime;
            }
        }
        if (++passes <= 4)
            postKeys(from, totalTime, fromStart);
        ++_currentPlayTimes;
        if (isCompleted()) {
            _time = totalTime;
            post(EventObject::COMPLETE);
            return;
        }
        if (passes <= 4)
            post(EventObject::LOOP_COMPLETE);
        _time -= totalTime;
        from = 0.0f;
        fromStart = true;
    }
    postKeys(from, _time, fromStart);
}

Animation::~Animation() { forgetScriptObject(this); }

void Animation::init(Armature* armature)
{
    if (armature == nullptr || armature->getAnimation() == this)
        _armature = armature;
}

void Animation::addAnimation(const std::string& name, float duration, unsigned frameRate,
                             std::vector<FrameEvent> events, std::vector<BoneTimeline> bones,
                             std::vector<SlotTimeline> slots)
{
    _boneTimelines[name] = std::move(bones);
    _slotTimelines[name] = std::move(slots);
    if (_durations.count(name) == 0)
        _names.push_back(name);
    _durations[name] = duration;
    _frameRates[name] = frameRate == 0 ? 24 : frameRate;
    _events[name] = std::move(events);
}

void Animation::reset()
{
    _states.clear();
    _lastState = nullptr;
    _lastName.clear();
}

void Animation::stop(const std::string& animationName)
{
    if (animationName.empty()) {
        for (auto& state : _states)
            state->stop();
    } else if (AnimationState* state = getState(animationName)) {
        state->stop();
    }
}

AnimationState* Animation::play(const std::string& animationName, int playTimes)
{
    if (animationName.empty()) {
        if (_lastState != nullptr && !_lastState->isCompleted()) {
            _lastState->play();
            return _lastState;
        }
        if (_names.empty())
            return nullptr;
        return fadeIn(_lastName.empty() ? _names.front() : _lastName, 0.0f, playTimes);
    }
    return fadeIn(animationName, 0.0f, playTimes);
}

AnimationState* Animation::fadeIn(const std::string& animationName, float fadeInTime, int playTimes, int layer,
                                  const std::string& group, int fadeOutMode)
{
    auto found = _durations.find(animationName);
    if (found == _durations.end())
        return nullptr;
    if (fadeInTime < 0.0f)
        fadeInTime = 0.0f;
    // Mode 0 keeps every state; the others fade out the states of the same
    // layer (and group, where the mode asks for it). Released states end.
    for (auto it = _states.begin(); it != _states.end();) {
        AnimationState& other = **it;
        const bool sameLayer = other.layer == layer;
        const bool hit = fadeOutMode == 4 || (fadeOutMode != 0 && sameLayer &&
                                              (fadeOutMode == 1 || fadeOutMode == 2 || other.group == group));
        if (hit && fadeInTime <= 0.0f) {
            if (_lastState == it->get())
                _lastState = nullptr;
            it = _states.erase(it);
            continue;
        }
        if (hit)
            other.fadeOut(fadeInTime, true);
        ++it;
    }
    auto state = std::make_unique<AnimationState>();
    state->name = animationName;
    state->group = group;
    state->layer = layer;
    state->playTimes = playTimes < 0 ? 1 : playTimes;
    state->totalTime = found->second;
    state->_armature = _armature;
    state->_keys = &_events[animationName];
    if (fadeInTime > 0.0f) {
        state->_fadeState = -1;
        state->_fadeWeight = 0.0f;
        state->fadeTotalTime = fadeInTime;
    }
    _lastState = state.get();
    _lastName = animationName;
    _states.push_back(std::move(state));
    return _lastState;
}

AnimationState* Animation::gotoAndPlayByTime(const std::string& animationName, float time, int playTimes)
{
    AnimationState* state = fadeIn(animationName, 0.0f, playTimes);
    if (state != nullptr)
        state->setCurrentTime(time);
    return state;
}

AnimationState* Animation::gotoAndPlayByFrame(const std::string& animationName, unsigned frame, int playTimes)
{
    AnimationState* state = fadeIn(animationName, 0.0f, playTimes);
    if (state != nullptr)
        state->setCurrentTime(static_cast<float>(frame) / static_cast<float>(_frameRates[animationName]));
    return state;
}

AnimationState* Animation::gotoAndPlayByProgress(const std::string& animationName, float progress, int playTimes)
{
    AnimationState* state = fadeIn(animationName, 0.0f, playTimes);
    if (state != nullptr)
        state->setCurrentTime(state->totalTime * std::min(1.0f, std::max(0.0f, progress)));
    return state;
}

AnimationState* Animation::gotoAndStopByTime(const std::string& animationName, float time)
{
    AnimationState* state = gotoAndPlayByTime(animationName, time, 1);
    if (state != nullptr)
        state->stop();
    return state;
}

AnimationState* Animation::gotoAndStopByFrame(const std::string& animationName, unsigned frame)
{
    AnimationState* state = gotoAndPlayByFrame(animationName, frame, 1);
    if (state != nullptr)
        state->stop();
    return state;
}

AnimationState* Animation::gotoAndStopByProgress(const std::string& animationName, float progress)
{
    AnimationState* state = gotoAndPlayByProgress(animationName, progress, 1);
    if (state != nullptr)
        state->stop();
    return state;
}

AnimationState* Animation::getState(const std::string& animationName) const
{
    for (auto it = _states.rbegin(); it != _states.rend(); ++it)
        if ((*it)->name == animationName)
            return it->get();
    return nullptr;
}

bool Animation::isPlaying() const
{
    return std::any_of(_states.begin(), _states.end(), [](const auto& state) { return state->isPlaying(); });
}

bool Animation::isCompleted() const
{
    return _lastState != nullptr && _lastState->isCompleted();
}

namespace {

// The key values at time: held from each key, or moving on to the next one
// when the key tweens; false before the first key.
bool sample(const std::vector<TimelineKey>& keys, float time, float& a, float& b)
{
    if (keys.empty() || time < keys.front().time)
        return false;
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const TimelineKey& key) { return t < key.time; });
    const TimelineKey& key = *(next - 1);
    a = key.a;
    b = key.b;
    if (key.tween && next != keys.end() && next->time > key.time) {
        const float progress = (time - key.time) / (next->time - key.time);
        a += (next->a - key.a) * progress;
        b += (next->b - key.b) * progress;
    }
    return true;
}

}  // namespace

void Animation::applyTimelines()
{
    if (_armature == nullptr)
        return;
    for (Bone* bone : _armature->getBones())
        bone->animationPose = Transform();
    // Every state adds its bone offsets by its weight; a bone mask keeps a
    // state to the listed bones. The last state with weight sets the slots'
    // displays.
    const AnimationState* shown = nullptr;
    for (const auto& state : _states) {
        const float weight = state->weight();
        if (weight <= 0.0f)
            continue;
        const float time = state->getCurrentTime();
        for (const BoneTimeline& timeline : _boneTimelines[state->name]) {
            Bone* bone = _armature->getBone(timeline.bone);
            if (bone == nullptr || (!state->_boneMask.empty() && !state->containsBoneMask(timeline.bone)))
                continue;
            Transform& pose = bone->animationPose;
            float a = 0.0f, b = 0.0f;
            if (sample(timeline.translate, time, a, b)) {
                pose.x += a * weight;
                pose.y += b * weight;
            }
            if (sample(timeline.rotate, time, a, b))
                pose.rotation += a * weight;
            if (sample(timeline.scale, time, a, b)) {
                pose.scaleX += (a - 1.0f) * weight;
                pose.scaleY += (b - 1.0f) * weight;
            }
        }
        if (!state->isFadeOut())
            shown = state.get();
    }
    if (shown != nullptr)
        for (const SlotTimeline& timeline : _slotTimelines[shown->name]) {
            Slot* slot = _armature->getSlot(timeline.slot);
            float index = 0.0f, unused = 0.0f;
            if (slot != nullptr && sample(timeline.display, shown->getCurrentTime(), index, unused))
                slot->_setDisplayIndex(static_cast<int>(index), true);
        }
    _armature->updateBones();
}

void Animation::advanceTime(float passedTime)
{
    passedTime *= timeScale;
    for (auto& state : _states)
        state->advanceTime(passedTime, 0.0f);
    applyTimelines();
    // States that finished fading out go back to the kit.
    for (auto it = _states.begin(); it != _states.end();) {
        if ((*it)->isFadeComplete() && (*it)->weight() <= 0.0f) {
            if (_lastState == it->get())
                _lastState = nullptr;
            it = _states.erase(it);
        } else {
            ++it;
        }
    }
}

Armature::Armature() : _animation(std::make_unique<Animation>())
{
    _animation->_armature = this;
}

Armature::~Armature()
{
    release();
    forgetScriptObject(this);
}

void Armature::release()
{
    forgetBuiltArmature(this);
    forgetKitEventSource(this);
    for (Slot* slot : _slots)
        slot->setParent(nullptr);
    for (Bone* bone : _bones)
        releaseKitObject(bone);
    _bones.clear();
    setClock(nullptr);
    _animation->reset();
    // Slots a script made stay the script's.
    for (Slot* slot : _slots) {
        slot->_armature = nullptr;
        if (slot->_kitOwned)
            releaseKitObject(slot);
    }
    _slots.clear();
    if (_parent != nullptr && _parent->getChildArmature() == this)
        _parent->_childArmature = nullptr;
    _parent = nullptr;
    if (IArmatureProxy* proxy = _proxy) {
        _proxy = nullptr;
        if (proxy->getArmature() == this)
            proxy->dbClear();
    }
}

void Armature::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    release();
    releaseKitObject(this);
}

void Armature::advanceTime(float passedTime)
{
    _animation->advanceTime(passedTime);
}

void Armature::setClock(WorldClock* clock)
{
    if (clock == _clock)
        return;
    if (_clock != nullptr)
        _clock->remove(this);
    _clock = clock;
    if (_clock != nullptr)
        _clock->add(this);
}

CCArmatureDisplay* Armature::getDisplayProxy() const
{
    return dynamic_cast<CCArmatureDisplay*>(_proxy);
}

void Armature::invalidUpdate(const std::string&, bool)
{
    ++_invalidations;
}

Bone* Armature::getBone(const std::string& boneName) const
{
    for (Bone* bone : _bones)
        if (bone->name == boneName)
            return bone;
    return nullptr;
}

void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (bone == nullptr)
        return;
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    bone->parent = parent != bone ? parent : nullptr;
    _addBoneToBoneList(bone);
}

void Armature::removeBone(Bone* bone)
{
    _removeBoneFromBoneList(bone);
}

void Armature::_addBoneToBoneList(Bone* bone)
{
    if (bone != nullptr && std::find(_bones.begin(), _bones.end(), bone) == _bones.end())
        _bones.push_back(bone);
}

void Armature::_removeBoneFromBoneList(Bone* bone)
{
    _bones.erase(std::remove(_bones.begin(), _bones.end(), bone), _bones.end());
    for (Bone* other : _bones)
        if (other->parent == bone)
            other->parent = nullptr;
    for (Slot* slot : _slots)
        if (slot->getParent() == bone)
            slot->setParent(nullptr);
}

void Armature::updateBones()
{
    updateBonePoses();
    for (Slot* slot : _slots)
        slot->_updateTransform();
}

void Armature::updateBonePoses()
{
    constexpr float kRadians = 3.14159265358979f / 180.0f;
    for (Bone* bone : _bones) {
        Transform local = bone->origin;
        local.x += bone->animationPose.x;
        local.y += bone->animationPose.y;
        local.rotation += bone->animationPose.rotation;
        local.scaleX *= bone->animationPose.scaleX;
        local.scaleY *= bone->animationPose.scaleY;
        const Bone* parent = bone->parent;
        if (parent == nullptr) {
            bone->global = local;
            continue;
        }
        // Parents come first in the list, so their pose is this step's.
        const Transform& p = parent->global;
        const float c = std::cos(p.rotation * kRadians), s = std::sin(p.rotation * kRadians);
        const float x = local.x * p.scaleX, y = local.y * p.scaleY;
        bone->global.x = p.x + x * c - y * s;
        bone->global.y = p.y + x * s + y * c;
        bone->global.rotation = p.rotation + local.rotation;
        bone->global.scaleX = p.scaleX * local.scaleX;
        bone->global.scaleY = p.scaleY * local.scaleY;
    }
}

Slot* Armature::getSlot(const std::string& slotName) const
{
    for (Slot* slot : _slots)
        if (slot->name == slotName)
            return slot;
    return nullptr;
}

void Armature::addSlot(Slot* slot, const std::string&)
{
    _addSlotToSlotList(slot);
}

void Armature::removeSlot(Slot* slot)
{
    _removeSlotFromSlotList(slot);
}

void Armature::_addSlotToSlotList(Slot* slot)
{
    if (slot == nullptr || slot->_armature == this)
        return;
    if (slot->_armature != nullptr)
        slot->_armature->_removeSlotFromSlotList(slot);
    slot->_armature = this;
    _slots.push_back(slot);
}

void Armature::_addOwnedSlot(Slot* slot)
{
    _addSlotToSlotList(slot);
    if (slot != nullptr)
        slot->_kitOwned = true;
}

void Armature::_removeSlotFromSlotList(Slot* slot)
{
    auto found = std::find(_slots.begin(), _slots.end(), slot);
    if (found == _slots.end())
        return;
    _slots.erase(found);
    slot->_armature = nullptr;
}

Slot* Armature::containsPoint(float x, float y) const
{
    for (Slot* slot : _slots)
        if (slot->containsPoint(x, y))
            return slot;
    return nullptr;
}

}  // namespace dragonBones
