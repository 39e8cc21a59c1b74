#include "Armature.h"

#include <algorithm>
#include <cmath>

#include "CCArmatureDisplay.h"

namespace dragonBones {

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
            // Skip whole passes at once, short of the last play.
            double skip = std::floor(_time / totalTime) - 1.0;
            if (playTimes > 0)
                skip = std::min(skip, static_cast<double>(playTimes) - _currentPlayTimes - 1.0);
            if (skip > 0.0) {
                _currentPlayTimes += static_cast<unsigned>(skip);
                _time -= static_cast<float>(skip * totalTime);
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

void Animation::addAnimation(const std::string& name, float duration, unsigned frameRate,
                             std::vector<FrameEvent> events)
{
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

void Animation::advanceTime(float passedTime)
{
    passedTime *= timeScale;
    for (auto& state : _states)
        state->advanceTime(passedTime, 0.0f);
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
    _animation->init(this);
}

Armature::~Armature()
{
    release();
    forgetScriptObject(this);
}

void Armature::release()
{
    forgetKitEventSource(this);
    setClock(nullptr);
    _animation->reset();
    for (Slot* slot : _slots)
        releaseKitObject(slot);
    _slots.clear();
    _proxy = nullptr;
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
    if (slot != nullptr && std::find(_slots.begin(), _slots.end(), slot) == _slots.end())
        _slots.push_back(slot);
}

void Armature::_removeSlotFromSlotList(Slot* slot)
{
    _slots.erase(std::remove(_slots.begin(), _slots.end(), slot), _slots.end());
}

Slot* Armature::containsPoint(float x, float y) const
{
    for (Slot* slot : _slots)
        if (slot->containsPoint(x, y))
            return slot;
    return nullptr;
}

}  // namespace dragonBones
