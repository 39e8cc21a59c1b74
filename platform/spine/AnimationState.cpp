// Tracks, mixes and the event queue of the animation state. Events are
// queued while the tracks change and handed to the listeners afterwards, so
// a listener may set or clear animations safely.
#include "AnimationState.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Skeleton.h"

namespace spine {

namespace {
// Track indexes are capped so that a script cannot make the state allocate
// without bound.
constexpr int kMaxTracks = 1024;
}  // namespace

bool AnimationStateData::setMix(const std::string& from, const std::string& to, float duration)
{
    const Animation* a = _data.findAnimation(from);
    const Animation* b = _data.findAnimation(to);
    if (!a || !b)
        return false;
    _mixes[{a, b}] = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    return true;
}

float AnimationStateData::getMix(const Animation* from, const Animation* to) const
{
    auto found = _mixes.find({from, to});
    return found == _mixes.end() ? defaultMix : found->second;
}

AnimationState::AnimationState(std::shared_ptr<AnimationStateData> data) : _data(std::move(data)) {}

// Entries go without events: the listeners may belong to what is being
// destroyed.
AnimationState::~AnimationState()
{
    std::set<TrackEntry*> entries;
    for (TrackEntry* entry : _tracks)
        for (TrackEntry* e = entry; e; e = e->_mixingFrom)
            for (TrackEntry* n = e; n; n = n->_next)
                entries.insert(n);
    for (const Queued& queued : _queue)
        if (queued.type == EventType::Dispose)
            entries.insert(queued.entry);
    for (TrackEntry* entry : entries)
        delete entry;
}

TrackEntry*& AnimationState::track(int trackIndex)
{
    if (static_cast<std::size_t>(trackIndex) >= _tracks.size())
        _tracks.resize(trackIndex + 1, nullptr);
    return _tracks[trackIndex];
}

TrackEntry* AnimationState::getCurrent(int trackIndex) const
{
    if (trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= _tracks.size())
        return nullptr;
    return _tracks[trackIndex];
}

TrackEntry* AnimationState::newEntry(int trackIndex, Animation* animation, bool loop, TrackEntry* last)
{
    auto* entry = new TrackEntry();
    entry->_animation = animation;
    entry->_trackIndex = trackIndex;
    entry->_loop = loop;
    entry->_mixDuration = last ? _data->getMix(last->_animation, animation) : 0.0f;
    return entry;
}

void AnimationState::post(TrackEntry* entry, EventType type, const EventKey* key)
{
    _queue.push_back(Queued{entry, type, key});
}

void AnimationState::finish(TrackEntry* entry)
{
    post(entry, EventType::End);
    post(entry, EventType::Dispose);
}

void AnimationState::disposeNext(TrackEntry* entry)
{
    TrackEntry* next = entry->_next;
    entry->_next = nullptr;
    for (; next; next = next->_next)
        post(next, EventType::Dispose);
}

void AnimationState::setCurrent(int trackIndex, TrackEntry* entry)
{
    TrackEntry*& slot = track(trackIndex);
    TrackEntry* from = slot;
    slot = entry;
    if (from) {
        post(from, EventType::Interrupt);
        // Only one mix at a time: an older one ends now.
        if (TrackEntry* older = from->_mixingFrom) {
            from->_mixingFrom = nullptr;
            finish(older);
        }
        if (entry->_mixDuration > 0) {
            entry->_mixingFrom = from;
            entry->_mixTime = 0;
        } else {
            finish(from);
        }
    }
    post(entry, EventType::Start);
}

TrackEntry* AnimationState::setAnimation(int trackIndex, const std::string& name, bool loop)
{
    Animation* animation = _data->getSkeletonData().findAnimation(name);
    if (!animation || trackIndex < 0 || trackIndex >= kMaxTracks)
        return nullptr;
    TrackEntry* current = getCurrent(trackIndex);
    if (current)
        disposeNext(current);
    TrackEntry* entry = newEntry(trackIndex, animation, loop, current);
    setCurrent(trackIndex, entry);
    return drainKeeping(entry);
}

TrackEntry* AnimationState::addAnimation(int trackIndex, const std::string& name, bool loop, float delay)
{
    Animation* animation = _data->getSkeletonData().findAnimation(name);
    if (!animation || trackIndex < 0 || trackIndex >= kMaxTracks)
        return nullptr;
    if (std::isnan(delay))
        delay = 0;
    TrackEntry* last = getCurrent(trackIndex);
    while (last && last->_next)
        last = last->_next;
    TrackEntry* entry = newEntry(trackIndex, animation, loop, last);
    if (!last) {
        entry->_delay = std::max(0.0f, delay);
        setCurrent(trackIndex, entry);
        return drainKeeping(entry);
    }
    // A delay of 0 or less counts from the end of the entry before, less the
    // mix into this one; a positive delay from its start.
    if (delay <= 0) {
        const float duration = last->getAnimationEnd();
        if (duration > 0) {
            if (last->_loop)
                delay += duration * (1 + std::floor(last->_trackTime / duration));
            else
                delay += std::max(duration, last->_trackTime);
            delay -= entry->_mixDuration;
        } else {
            delay = last->_trackTime;
        }
    }
    entry->_delay = std::max(0.0f, delay);
    last->_next = entry;
    return entry;
}

void AnimationState::clearTrack(int trackIndex)
{
    TrackEntry* current = getCurrent(trackIndex);
    if (!current)
        return;
    _tracks[trackIndex] = nullptr;
    TrackEntry* from = current->_mixingFrom;
    current->_mixingFrom = nullptr;
    finish(current);
    disposeNext(current);
    while (from) {
        TrackEntry* older = from->_mixingFrom;
        from->_mixingFrom = nullptr;
        finish(from);
        from = older;
    }
    drain();
}

void AnimationState::clearTracks()
{
    const bool draining = _draining;
    _draining = true;  // one drain at the end
    for (std::size_t i = 0; i < _tracks.size(); ++i)
        clearTrack(static_cast<int>(i));
    _tracks.clear();
    _draining = draining;
    drain();
}

// The entry's time moves on by delta: its animation events in the time
// passed, in time order, with a complete event where it reached the end of
// its animation (each loop's end, or once).
void AnimationState::advance(TrackEntry* entry, float delta)
{
    const float last = entry->_trackLast;
    // A time that would leave the finite range stays where it is.
    if (!std::isfinite(entry->_trackTime + delta) || !(delta >= 0))
        delta = 0;
    entry->_trackTime += delta;
    const float now = entry->_trackTime;
    entry->_trackLast = now;
    std::vector<const EventKey*> keys;
    std::vector<std::size_t> loopEnds;
    entry->_animation->collectEvents(last, now, entry->_loop, keys, loopEnds);
    const float end = entry->getAnimationEnd();
    if (!entry->_loop || end <= 0) {
        loopEnds.clear();
        if (last < end && now >= end)
            loopEnds.push_back(keys.size());
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i <= keys.size(); ++i) {
        for (; next < loopEnds.size() && loopEnds[next] == i; ++next)
            post(entry, EventType::Complete);
        if (i < keys.size())
            post(entry, EventType::Event, keys[i]);
    }
}

void AnimationState::update(float delta)
{
    if (!std::isfinite(delta) || delta < 0)
        return;
    delta *= timeScale;
    if (!std::isfinite(delta) || delta < 0)
        return;
    for (std::size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry* current = _tracks[i];
        if (!current)
            continue;
        float step = delta * current->timeScale;
        if (current->_delay > 0) {
            current->_delay -= step;
            if (current->_delay > 0)
                continue;
            step = -current->_delay;
            current->_delay = 0;
        }
        advance(current, step);
        if (TrackEntry* from = current->_mixingFrom) {
            from->_trackTime += step;
            current->_mixTime += step;
            if (current->_mixTime >= current->_mixDuration) {
                current->_mixingFrom = nullptr;
                finish(from);
            }
        }
        TrackEntry* next = current->_next;
        if (next && current->_trackTime >= next->_delay) {
            current->_next = nullptr;
            const float over = current->_trackTime - next->_delay;
            next->_delay = 0;
            setCurrent(static_cast<int>(i), next);
            advance(next, over);
        }
    }
    drain();
}

void AnimationState::apply(Skeleton& skeleton)
{
    bool first = true;
    for (TrackEntry* current : _tracks) {
        if (!current || current->_delay > 0)
            continue;
        if (first) {
            // Bones, slot colours, deforms and the draw order start from the
            // setup pose; attachments keep what was last set.
            skeleton.setBonesToSetupPose();
            for (Slot& slot : skeleton.getSlots()) {
                slot.color = slot.data->color;
                slot.dark = slot.data->dark;
                slot.deform.clear();
            }
            auto& order = skeleton.getDrawOrder();
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<int>(i);
            first = false;
        }
        float alpha = 1;
        if (TrackEntry* from = current->_mixingFrom) {
            from->_animation->apply(skeleton, from->_trackTime, from->_loop, 1, true);
            alpha = current->_mixDuration > 0 ? std::min(1.0f, current->_mixTime / current->_mixDuration) : 1.0f;
        }
        current->_animation->apply(skeleton, current->_trackTime, current->_loop, alpha, true);
    }
}

TrackEntry* AnimationState::drainKeeping(TrackEntry* entry)
{
    drain();
    // A listener may have cleared the entry away: then there is none to give.
    for (TrackEntry* current : _tracks)
        for (TrackEntry* e = current; e; e = e->_next)
            if (e == entry)
                return entry;
    return nullptr;
}

void AnimationState::drain()
{
    if (_draining)
        return;
    _draining = true;
    // Listeners may queue more; the loop takes those too.
    for (std::size_t i = 0; i < _queue.size(); ++i) {
        const Queued queued = _queue[i];
        std::unique_ptr<Event> event;
        if (queued.type == EventType::Event)
            event = std::make_unique<Event>(_data->getSkeletonData().events[queued.key->data], *queued.key);
        const auto own = queued.entry->_listeners[static_cast<int>(queued.type)];
        if (own)
            own(queued.entry, event.get());
        if (_listener)
            _listener(queued.entry, queued.type, event.get());
        if (queued.type == EventType::Dispose)
            delete queued.entry;
    }
    _queue.clear();
    _draining = false;
}

}  // namespace spine
