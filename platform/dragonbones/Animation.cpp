// The kit's blending: animation states (play counts, fades, event keys),
// the animation player that starts and ends them, and the timelines they
// sample to pose an armature's bones and slots.
#include "Armature.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace dragonBones {

namespace {

// The point a cubic Bezier piece reaches at t along one axis.
float cubic(float p0, float p1, float p2, float p3, float t)
{
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

// The curve's height where it has come `progress` across.
float curveValue(const std::vector<float>& samples, float progress)
{
    // Points: (0, 0), the control points, (1, 1); three more for each further piece.
    std::vector<float> xs{0.0f}, ys{0.0f};
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        xs.push_back(samples[i]);
        ys.push_back(samples[i + 1]);
    }
    xs.push_back(1.0f);
    ys.push_back(1.0f);
    if ((xs.size() - 1) % 3 != 0) {
        // Not whole cubic pieces: straight lines through the points.
        for (std::size_t i = 1; i < xs.size(); ++i)
            if (progress <= xs[i] || i + 1 == xs.size()) {
                const float span = xs[i] - xs[i - 1];
                const float t = span > 0.0f ? (progress - xs[i - 1]) / span : 1.0f;
                return ys[i - 1] + (ys[i] - ys[i - 1]) * std::min(1.0f, std::max(0.0f, t));
            }
        return progress;
    }
    for (std::size_t i = 0; i + 3 < xs.size(); i += 3) {
        if (progress > xs[i + 3] && i + 4 < xs.size())
            continue;
        // The piece's x grows with t: find t by halving.
        float low = 0.0f, high = 1.0f;
        for (int step = 0; step < 24; ++step) {
            const float middle = (low + high) * 0.5f;
            if (cubic(xs[i], xs[i + 1], xs[i + 2], xs[i + 3], middle) < progress)
                low = middle;
            else
                high = middle;
        }
        return cubic(ys[i], ys[i + 1], ys[i + 2], ys[i + 3], (low + high) * 0.5f);
    }
    return progress;
}

}  // namespace

float easedProgress(const TimelineKey& key, float progress)
{
    progress = std::min(1.0f, std::max(0.0f, progress));
    if (!key.curve.empty())
        return curveValue(key.curve, progress);
    const float e = key.easing;
    if (e == 0.0f || !std::isfinite(e))
        return progress;
    if (e < 0.0f)  // slow start
        return progress + (progress * progress - progress) * std::min(1.0f, -e);
    if (e <= 1.0f) {  // slow end
        const float out = 1.0f - (1.0f - progress) * (1.0f - progress);
        return progress + (out - progress) * e;
    }
    // Slow at both ends.
    const float inOut = progress < 0.5f ? 2.0f * progress * progress
                                        : 1.0f - 2.0f * (1.0f - progress) * (1.0f - progress);
    return progress + (inOut - progress) * std::min(1.0f, e - 1.0f);
}

void AnimationState::post(const char* type, const std::string& eventName)
{
    auto* event = new EventObject();
    event->type = type;
    event->name = eventName;
    event->animationName = name;
    event->armature = _armature;
    event->animationState = this;
    queueKitEvent(event);
}

void AnimationState::postKeys(float from, float to, bool fromStart)
{
    if (_clip == nullptr)
        return;
    auto passed = [&](float time) { return (fromStart ? time >= from : time > from) && time <= to; };
    if (_armature != nullptr)
        for (const ActionKey& key : _clip->data->actions)
            if (passed(key.time))
                for (const ActionTemplate& action : key.actions)
                    _armature->bufferAction(action);
    for (const FrameEvent& key : _clip->data->events)
        if (passed(key.time))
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

namespace {

// The named bone and every bone below it, wherever they stand in the list;
// empty when the armature has no such bone.
std::unordered_set<const Bone*> boneAndBelow(const Armature* armature, const std::string& boneName)
{
    std::unordered_set<const Bone*> below;
    const Bone* root = armature != nullptr ? armature->getBone(boneName) : nullptr;
    if (root == nullptr)
        return below;
    // Each bone's way up ends at the root, at a bone already judged, or at
    // the top (or after as many steps as there are bones: a loop); every
    // bone on the way is judged with it.
    std::unordered_map<const Bone*, bool> judged{{root, true}};
    std::vector<const Bone*> way;
    const std::size_t limit = armature->getBones().size();
    for (const Bone* bone : armature->getBones()) {
        way.clear();
        bool under = false;
        for (const Bone* up = bone; up != nullptr && way.size() <= limit; up = up->parent) {
            auto known = judged.find(up);
            if (known != judged.end()) {
                under = known->second;
                break;
            }
            way.push_back(up);
        }
        for (const Bone* passed : way)
            judged.emplace(passed, under);
    }
    for (const auto& [bone, under] : judged)
        if (under)
            below.insert(bone);
    return below;
}

}  // namespace

void AnimationState::addBoneMask(const std::string& boneName, bool recursive)
{
    // A bone the armature lacks is not listed.
    if (_armature == nullptr || _armature->getBone(boneName) == nullptr)
        return;
    _maskBoundTo = 0;
    std::unordered_set<std::string> masked(_boneMask.begin(), _boneMask.end());
    if (masked.insert(boneName).second)
        _boneMask.push_back(boneName);
    if (!recursive)
        return;
    // In the armature's order, so that the mask lists parents first.
    const std::unordered_set<const Bone*> below = boneAndBelow(_armature, boneName);
    for (const Bone* bone : below.empty() ? std::vector<Bone*>() : _armature->getBones())
        if (below.count(bone) != 0 && masked.insert(bone->name).second)
            _boneMask.push_back(bone->name);
}

void AnimationState::removeBoneMask(const std::string& boneName, bool recursive)
{
    _maskBoundTo = 0;
    std::unordered_set<const Bone*> below;
    if (recursive)
        below = boneAndBelow(_armature, boneName);
    else if (const Bone* bone = _armature != nullptr ? _armature->getBone(boneName) : nullptr)
        below.insert(bone);
    if (_boneMask.empty() && !below.empty()) {
        // No mask is every bone: the mask becomes every bone but these.
        std::unordered_set<std::string> masked;
        for (const Bone* bone : _armature->getBones())
            if (below.count(bone) == 0 && masked.insert(bone->name).second)
                _boneMask.push_back(bone->name);
        return;
    }
    std::unordered_set<std::string> removed{boneName};
    for (const Bone* bone : below)
        removed.insert(bone->name);
    _boneMask.erase(std::remove_if(_boneMask.begin(), _boneMask.end(),
                                   [&removed](const std::string& name) { return removed.count(name) != 0; }),
                    _boneMask.end());
}

bool AnimationState::bindMask()
{
    if (_boneMask.empty() || _armature == nullptr)
        return false;
    if (_maskBoundTo != _armature->listVersion()) {
        const std::unordered_set<std::string> names(_boneMask.begin(), _boneMask.end());
        const std::vector<Bone*>& bones = _armature->getBones();
        _maskedBones.assign(bones.size(), 0);
        for (std::size_t i = 0; i < bones.size(); ++i)
            _maskedBones[i] = names.count(bones[i]->name) != 0;
        // A slot follows its bone; one without a bone is outside.
        const std::vector<Slot*>& slots = _armature->getSlots();
        _maskedSlots.assign(slots.size(), 0);
        for (std::size_t i = 0; i < slots.size(); ++i)
            _maskedSlots[i] = slots[i]->getParent() != nullptr && names.count(slots[i]->getParent()->name) != 0;
        _maskBoundTo = _armature->listVersion();
    }
    return true;
}

const std::vector<char>* AnimationState::maskedBones()
{
    return bindMask() ? &_maskedBones : nullptr;
}

const std::vector<char>* AnimationState::maskedSlots()
{
    return bindMask() ? &_maskedSlots : nullptr;
}

bool AnimationState::containsBoneMask(const std::string& boneName) const
{
    // No mask holds every bone.
    return _boneMask.empty() || std::find(_boneMask.begin(), _boneMask.end(), boneName) != _boneMask.end();
}

void AnimationState::advanceTime(float passedTime, float)
{
    // A step back plays forward by its size.
    passedTime = std::isfinite(passedTime) ? std::fabs(passedTime) : 0.0f;
    // The first step posts "fadeIn", and "fadeInComplete" with it when the
    // state fades in at once; "start" follows the fade's events.
    const bool firstStep = !_started;
    if (firstStep) {
        _started = true;
        post(EventObject::FADE_IN);
        if (_fadeState == 0)
            post(EventObject::FADE_IN_COMPLETE);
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
    }
    if (firstStep && _playing)
        post(EventObject::START);
    if (_fadeState > 0 && pausePlayheadOnFade)
        return;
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
        // Every loop ends with "loopComplete", the last one too; "complete"
        // follows the last.
        if (passes <= 4 || isCompleted())
            post(EventObject::LOOP_COMPLETE);
        if (isCompleted()) {
            _time = totalTime;
            post(EventObject::COMPLETE);
            return;
        }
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

namespace {

// The clip's data, copied first when other clips share it.
AnimationTimelines& ownData(AnimationClip& clip)
{
    auto copy = std::make_shared<AnimationTimelines>(clip.data ? *clip.data : AnimationTimelines());
    clip.data = copy;
    clip.boundTo = 0;
    return *copy;
}

}  // namespace

void Animation::addAnimation(const std::string& name, std::shared_ptr<const AnimationTimelines> timelines,
                             unsigned frameRate)
{
    if (timelines == nullptr)
        return;
    auto [found, added] = _clips.try_emplace(name);
    if (added)
        _names.push_back(name);
    AnimationClip& clip = found->second;
    clip.data = std::move(timelines);
    clip.frameRate = frameRate == 0 ? 24 : frameRate;
    clip.boundTo = 0;
    setDataDefaults(name, clip.data->playTimes, clip.data->fadeInTime);
}

void Animation::addAnimation(const std::string& name, float duration, unsigned frameRate,
                             std::vector<FrameEvent> events, std::vector<BoneTimeline> bones,
                             std::vector<SlotTimeline> slots)
{
    auto [found, added] = _clips.try_emplace(name);
    if (added)
        _names.push_back(name);
    AnimationClip& clip = found->second;
    AnimationTimelines& data = ownData(clip);
    data.bones = std::move(bones);
    data.slots = std::move(slots);
    data.duration = duration;
    data.events = std::move(events);
    clip.frameRate = frameRate == 0 ? 24 : frameRate;
    clip.playTimes = 1;
    clip.fadeInTime = 0.0f;
}

void Animation::setDataDefaults(const std::string& name, int playTimes, float fadeInTime)
{
    auto found = _clips.find(name);
    if (found == _clips.end())
        return;
    found->second.playTimes = std::max(0, playTimes);
    found->second.fadeInTime = std::isfinite(fadeInTime) ? std::max(0.0f, fadeInTime) : 0.0f;
}

void Animation::addTimelines(const std::string& name, std::vector<ZOrderKey> zOrder,
                             std::vector<DeformTimeline> deforms, std::vector<ActionKey> actions)
{
    auto found = _clips.find(name);
    if (found == _clips.end())
        return;
    AnimationTimelines& data = ownData(found->second);
    data.zOrder = std::move(zOrder);
    data.deforms = std::move(deforms);
    data.actions = std::move(actions);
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
    auto found = _clips.find(animationName);
    if (found == _clips.end())
        return nullptr;
    AnimationClip& clip = found->second;
    if (!(fadeInTime >= 0.0f))
        fadeInTime = clip.fadeInTime;
    if (playTimes < 0)
        playTimes = clip.playTimes;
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
    state->playTimes = playTimes;
    state->totalTime = clip.data->duration;
    state->_armature = _armature;
    state->_clip = &clip;
    state->_serial = ++_madeStates;
    if (fadeInTime > 0.0f) {
        state->_fadeState = -1;
        state->_fadeWeight = 0.0f;
        state->fadeTotalTime = fadeInTime;
    }
    _lastState = state.get();
    _lastName = animationName;
    // After the states of its layer and the higher ones: each step advances
    // them, and so hands out their events, in this order.
    auto place = std::find_if(_states.begin(), _states.end(),
                              [layer](const std::unique_ptr<AnimationState>& other) { return other->layer < layer; });
    _states.insert(place, std::move(state));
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
        state->setCurrentTime(static_cast<float>(frame) / static_cast<float>(state->_clip->frameRate));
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
    // The newest of that name.
    AnimationState* newest = nullptr;
    for (const auto& state : _states)
        if (state->name == animationName && (newest == nullptr || state->_serial > newest->_serial))
            newest = state.get();
    return newest;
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

// The key in force at time and how far its tween to the next key has come
// (0 when it holds); null before the first key.
const TimelineKey* keyAt(const std::vector<TimelineKey>& keys, float time, const TimelineKey*& next, float& progress)
{
    next = nullptr;
    progress = 0.0f;
    if (keys.empty() || time < keys.front().time)
        return nullptr;
    auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                  [](float t, const TimelineKey& key) { return t < key.time; });
    const TimelineKey& key = *(after - 1);
    if (key.tween && after != keys.end() && after->time > key.time) {
        next = &*after;
        progress = easedProgress(key, (time - key.time) / (after->time - key.time));
    }
    return &key;
}

// The key values at time: held from each key, or moving on to the next one
// along the key's easing or curve when it tweens; false before the first key.
bool sample(const std::vector<TimelineKey>& keys, float time, float& a, float& b)
{
    const TimelineKey* next = nullptr;
    float progress = 0.0f;
    const TimelineKey* key = keyAt(keys, time, next, progress);
    if (key == nullptr)
        return false;
    a = key->a;
    b = key->b;
    if (next != nullptr) {
        a += (next->a - key->a) * progress;
        b += (next->b - key->b) * progress;
    }
    return true;
}

float mix(float from, float to, float progress) { return from + (to - from) * progress; }

// The colour moved toward `to` by `amount` (0 to 1), channel by channel.
void moveColor(ColorTransform& color, const ColorTransform& to, float amount)
{
    if (amount >= 1.0f) {
        color = to;
        return;
    }
    color.alphaMultiplier = mix(color.alphaMultiplier, to.alphaMultiplier, amount);
    color.redMultiplier = mix(color.redMultiplier, to.redMultiplier, amount);
    color.greenMultiplier = mix(color.greenMultiplier, to.greenMultiplier, amount);
    color.blueMultiplier = mix(color.blueMultiplier, to.blueMultiplier, amount);
    color.alphaOffset = mix(color.alphaOffset, to.alphaOffset, amount);
    color.redOffset = mix(color.redOffset, to.redOffset, amount);
    color.greenOffset = mix(color.greenOffset, to.greenOffset, amount);
    color.blueOffset = mix(color.blueOffset, to.blueOffset, amount);
}

// A rotation key's turn (and skew) at time: tweens turn the shorter way
// unless the key asks for its turns.
bool sampleRotation(const std::vector<TimelineKey>& keys, float time, float& rotation, float& skew)
{
    const TimelineKey* next = nullptr;
    float progress = 0.0f;
    const TimelineKey* key = keyAt(keys, time, next, progress);
    if (key == nullptr)
        return false;
    rotation = key->a;
    skew = key->b;
    if (next != nullptr) {
        float turn = std::remainder(next->a - key->a, 360.0f);
        if (turn == -180.0f)
            turn = 180.0f;
        // Asked turns: clockwise (positive) or not, with further full turns.
        if (key->clockwise > 0 && turn < 0.0f)
            turn += 360.0f;
        else if (key->clockwise < 0 && turn > 0.0f)
            turn -= 360.0f;
        if (key->clockwise != 0)
            turn += 360.0f * static_cast<float>(key->clockwise - (key->clockwise > 0 ? 1 : -1));
        rotation += (std::isfinite(turn) ? turn : 0.0f) * progress;
        skew += (next->b - key->b) * progress;
    }
    return true;
}

bool sampleColor(const std::vector<TimelineKey>& keys, float time, ColorTransform& color)
{
    const TimelineKey* next = nullptr;
    float progress = 0.0f;
    const TimelineKey* key = keyAt(keys, time, next, progress);
    if (key == nullptr)
        return false;
    color = key->color;
    if (next != nullptr)
        moveColor(color, next->color, progress);
    return true;
}

// The offsets of the first `count` vertex values at time.
bool sampleVertices(const std::vector<TimelineKey>& keys, float time, std::size_t count, std::vector<float>& offsets)
{
    const TimelineKey* next = nullptr;
    float progress = 0.0f;
    const TimelineKey* key = keyAt(keys, time, next, progress);
    if (key == nullptr)
        return false;
    auto valueOf = [](const TimelineKey& k, std::size_t i) {
        return i >= k.vertexOffset && i - k.vertexOffset < k.vertices.size() ? k.vertices[i - k.vertexOffset] : 0.0f;
    };
    offsets.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i)
        offsets[i] = next != nullptr ? mix(valueOf(*key, i), valueOf(*next, i), progress) : valueOf(*key, i);
    return true;
}

}  // namespace

namespace {

// The weight a state of `layer` with fade weight `weight` gets of a bone:
// the states of one layer share what the higher layers left, each by its
// fade weight; a lower layer gets what that layer left in turn.
template <class Share>
float takeShare(Share& share, int layer, float weight)
{
    if (!share.started) {
        share.started = true;
        share.layer = layer;
    } else if (layer != share.layer) {
        share.left = std::max(0.0f, share.left - share.taken);
        share.layer = layer;
        share.taken = 0.0f;
    }
    const float taken = weight * share.left;
    share.taken += taken;
    return taken;
}

bool animates(const BoneTimeline& timeline)
{
    return !timeline.translate.empty() || !timeline.rotate.empty() || !timeline.scale.empty();
}


}  // namespace

void Animation::bind(AnimationClip& clip)
{
    if (clip.boundTo == _armature->listVersion())
        return;
    const std::vector<Bone*>& bones = _armature->getBones();
    const std::vector<Slot*>& slots = _armature->getSlots();
    std::unordered_map<const Bone*, int> boneIndexes;
    for (std::size_t i = 0; i < bones.size(); ++i)
        boneIndexes.emplace(bones[i], static_cast<int>(i));
    // The first slot of each name.
    std::unordered_map<std::string, int> slotIndexes;
    for (std::size_t i = 0; i < slots.size(); ++i)
        slotIndexes.emplace(slots[i]->name, static_cast<int>(i));
    auto slotIndex = [&slotIndexes](const std::string& name) {
        auto found = slotIndexes.find(name);
        return found != slotIndexes.end() ? found->second : -1;
    };
    clip.boneIndexes.clear();
    for (const BoneTimeline& timeline : clip.data->bones) {
        const Bone* bone = animates(timeline) ? _armature->getBone(timeline.bone) : nullptr;
        clip.boneIndexes.push_back(bone != nullptr ? boneIndexes.at(bone) : -1);
    }
    clip.slotIndexes.clear();
    for (const SlotTimeline& timeline : clip.data->slots)
        clip.slotIndexes.push_back(slotIndex(timeline.slot));
    clip.deformIndexes.clear();
    for (const DeformTimeline& timeline : clip.data->deforms)
        clip.deformIndexes.push_back(slotIndex(timeline.slot));
    clip.boundTo = _armature->listVersion();
}

void Animation::resetDisplays()
{
    // The newest state without a mask, and those with one: a slot is put
    // back by the newest of them that holds it.
    unsigned newest = 0;
    _maskedStates.clear();
    for (const auto& state : _states) {
        if (state->maskedSlots() != nullptr)
            _maskedStates.push_back(state.get());
        else
            newest = std::max(newest, state->_serial);
    }
    const std::vector<Slot*>& slots = _armature->getSlots();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (_displaySet[i] != 0)
            continue;
        unsigned started = newest;
        for (AnimationState* state : _maskedStates)
            if ((*state->maskedSlots())[i])
                started = std::max(started, state->_serial);
        Slot* slot = slots[i];
        if (started > slot->_displayPosedBy) {
            slot->_displayPosedBy = started;
            slot->_setDisplayIndex(slot->originDisplayIndex, true);
        }
    }
}

void Animation::applyTimelines(bool timePassed)
{
    if (_armature == nullptr)
        return;
    const std::vector<Bone*>& bones = _armature->getBones();
    for (Bone* bone : bones)
        bone->animationPose = Transform();
    // Higher layers first, the newest state first within a layer (the
    // states stand highest layer first, oldest first within a layer).
    _blended.clear();
    for (std::size_t end = 0; end < _states.size();) {
        const std::size_t begin = end;
        while (end < _states.size() && _states[end]->layer == _states[begin]->layer)
            ++end;
        for (std::size_t i = end; i-- > begin;)
            if (_states[i]->weight() > 0.0f && _states[i]->_clip != nullptr)
                _blended.push_back(_states[i].get());
    }
    for (AnimationState* state : _blended)
        bind(*state->_clip);
    // A state takes the bones it animates (a bone mask keeps it to the
    // listed ones) by its share of their weight and adds its offsets by that
    // share; bones no state animates keep the setup pose.
    _boneShares.assign(bones.size(), Share());
    for (AnimationState* state : _blended) {
        const AnimationClip& clip = *state->_clip;
        const std::vector<char>* masked = state->maskedBones();
        const float time = state->getCurrentTime();
        for (std::size_t i = 0; i < clip.data->bones.size(); ++i) {
            const int index = clip.boneIndexes[i];
            if (index < 0 || (masked != nullptr && !(*masked)[index]))
                continue;
            const float weight = takeShare(_boneShares[index], state->layer, state->weight());
            if (weight <= 0.0f)
                continue;
            const BoneTimeline& timeline = clip.data->bones[i];
            Transform& pose = bones[index]->animationPose;
            float a = 0.0f, b = 0.0f;
            if (sample(timeline.translate, time, a, b)) {
                pose.x += a * weight;
                pose.y += b * weight;
            }
            if (sampleRotation(timeline.rotate, time, a, b)) {
                pose.rotation += a * weight;
                pose.skew += b * weight;
            }
            if (sample(timeline.scale, time, a, b)) {
                pose.scaleX += (a - 1.0f) * weight;
                pose.scaleY += (b - 1.0f) * weight;
            }
        }
    }
    // A slot's timelines follow its bone: a state whose mask leaves the bone
    // out keys none of them. Its display index and vertex offsets, and the
    // draw order, are those of the first state in blending order that is not
    // fading out and has keys for them. A display no such state keys is left
    // to a state fading out that keys it; with none, a state started since
    // the display was last posed (the newest whose mask holds the slot) puts
    // it back to the setup's, and otherwise it holds where it is.
    const std::vector<Slot*>& slots = _armature->getSlots();
    const std::size_t count = slots.size();
    _deforms.resize(count);
    for (std::vector<float>& deform : _deforms)
        deform.clear();
    _displaySet.assign(count, 0);
    _deformSet.assign(count, 0);
    const std::vector<int>* order = nullptr;
    static const std::vector<int> setupOrder;
    for (AnimationState* state : _blended) {
        const AnimationClip& clip = *state->_clip;
        const std::vector<char>* masked = state->maskedSlots();
        const float time = state->getCurrentTime();
        const bool fadingOut = state->isFadeOut();
        for (std::size_t i = 0; i < clip.data->slots.size(); ++i) {
            const int index = clip.slotIndexes[i];
            if (index < 0 || (masked != nullptr && !(*masked)[index]))
                continue;
            const SlotTimeline& timeline = clip.data->slots[i];
            if (timeline.display.empty() || _displaySet[index] == 1)
                continue;
            if (fadingOut) {
                _displaySet[index] = 2;
                continue;
            }
            _displaySet[index] = 1;
            slots[index]->_displayPosedBy = state->_serial;
            float display = 0.0f, unused = 0.0f;
            if (sample(timeline.display, time, display, unused))
                slots[index]->_setDisplayIndex(static_cast<int>(display), true);
        }
        if (fadingOut)
            continue;
        for (std::size_t i = 0; i < clip.data->deforms.size(); ++i) {
            const int index = clip.deformIndexes[i];
            if (index < 0 || _deformSet[index] || (masked != nullptr && !(*masked)[index]))
                continue;
            const DeformTimeline& timeline = clip.data->deforms[i];
            const DisplayTemplate* display = slots[index]->currentDisplayData();
            // One offset pair per vertex, weighted or not.
            if (display != nullptr && display->name == timeline.display) {
                _deformSet[index] = 1;
                sampleVertices(timeline.keys, time, display->vertices.size(), _deforms[index]);
            }
        }
        if (order == nullptr && !clip.data->zOrder.empty()) {
            auto key = std::upper_bound(clip.data->zOrder.begin(), clip.data->zOrder.end(), time,
                                        [](float t, const ZOrderKey& k) { return t < k.time; });
            order = key != clip.data->zOrder.begin() ? &(key - 1)->offsets : &setupOrder;
        }
    }
    resetDisplays();
    // A slot's colour goes from where it is to each state's colour for it in
    // turn, lower layers first and older states first within a layer: a
    // state that is fading (in or out) moves it that way by its fade weight
    // to the fourth power (in a step that moved time), any other sets it. A
    // slot no state colours goes to its setup colour the same way, moved by
    // the newest state fading in over it (at once when none is).
    _colors.resize(count);
    _colorSet.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i)
        _colors[i] = slots[i]->getColor();
    for (auto it = _blended.rbegin(); it != _blended.rend(); ++it) {
        AnimationState* state = *it;
        const AnimationClip& clip = *state->_clip;
        const std::vector<char>* masked = state->maskedSlots();
        const float time = state->getCurrentTime();
        const float move = state->isFadeComplete() ? 1.0f : timePassed ? std::pow(state->weight(), 4.0f) : 0.0f;
        for (std::size_t i = 0; i < clip.data->slots.size(); ++i) {
            const int index = clip.slotIndexes[i];
            ColorTransform color;
            if (index < 0 || (masked != nullptr && !(*masked)[index]) || clip.data->slots[i].color.empty() ||
                !sampleColor(clip.data->slots[i].color, time, color))
                continue;
            moveColor(_colors[index], color, move);
            _colorSet[index] = 1;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (_colorSet[i])
            continue;
        float move = 1.0f;
        for (AnimationState* state : _blended) {
            const std::vector<char>* masked = state->maskedSlots();
            if (state->isFadeIn() && (masked == nullptr || (*masked)[i])) {
                move = timePassed ? std::pow(state->weight(), 4.0f) : 0.0f;
                break;
            }
        }
        moveColor(_colors[i], slots[i]->originColor, move);
    }
    _armature->setDrawOrder(order != nullptr ? *order : setupOrder);
    for (std::size_t i = 0; i < count; ++i) {
        slots[i]->setColor(_colors[i]);
        slots[i]->setDeform(std::move(_deforms[i]));
    }
    _armature->updateBones();
}

void Animation::advanceTime(float passedTime)
{
    passedTime = std::fabs(passedTime) * timeScale;
    for (auto& state : _states)
        state->advanceTime(passedTime, 0.0f);
    applyTimelines(passedTime > 0.0f);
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

}  // namespace dragonBones
