// Tracks of animations over a skeleton: entries set or queued per track,
// mixes between them, time scale, and the events of their lives (start,
// interrupt, end, complete, dispose) and the animations' own events.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SkeletonData.h"

namespace spine {

class Skeleton;
class TrackEntry;

enum class EventType { Start, Interrupt, End, Complete, Dispose, Event };

// An event key as it fires: its data and the key's values.
class Event {
    const EventData& _data;

public:
    Event(const EventData& data, const EventKey& key)
        : _data(data), intValue(key.intValue), floatValue(key.floatValue), stringValue(key.stringValue), time(key.time)
    {
    }
    const EventData& getData() const { return _data; }

    int intValue;
    float floatValue;
    std::string stringValue;
    float time;
};

using EntryListener = std::function<void(TrackEntry*, EventType, Event*)>;

class TrackEntry {
public:
    Animation* getAnimation() const { return _animation; }
    int getTrackIndex() const { return _trackIndex; }
    bool getLoop() const { return _loop; }
    float getDelay() const { return _delay; }
    float getTrackTime() const { return _trackTime; }
    float getAnimationEnd() const { return _animation ? _animation->getDuration() : 0.0f; }
    float getMixDuration() const { return _mixDuration; }
    float getMixTime() const { return _mixTime; }
    TrackEntry* getMixingFrom() const { return _mixingFrom; }
    TrackEntry* getNext() const { return _next; }
    // This entry's own listener of one event type, called before the
    // state's; an empty one clears it.
    void setListener(EventType type, std::function<void(TrackEntry*, Event*)> listener)
    {
        _listeners[static_cast<int>(type)] = std::move(listener);
    }

    float timeScale = 1;

private:
    friend class AnimationState;
    Animation* _animation = nullptr;
    int _trackIndex = 0;
    bool _loop = false;
    float _delay = 0;
    float _trackTime = 0;
    float _trackLast = -1;  // -1 until the entry has been updated once
    float _mixTime = 0;
    float _mixDuration = 0;
    TrackEntry* _mixingFrom = nullptr;
    TrackEntry* _next = nullptr;
    std::function<void(TrackEntry*, Event*)> _listeners[6];
};

// Mix durations between pairs of animations.
class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData& data) : _data(data) {}
    const SkeletonData& getSkeletonData() const { return _data; }
    // False when either animation is missing.
    bool setMix(const std::string& from, const std::string& to, float duration);
    float getMix(const Animation* from, const Animation* to) const;
    float defaultMix = 0;

private:
    const SkeletonData& _data;
    std::map<std::pair<const Animation*, const Animation*>, float> _mixes;
};

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<AnimationStateData> data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    AnimationStateData& getData() { return *_data; }

    // Advances every track by delta (times the state's time scale): delays,
    // queued entries, mixes, completions and animation events.
    void update(float delta);
    // Poses the skeleton from the tracks in index order.
    void apply(Skeleton& skeleton);

    // Null when the animation is missing or the track index is negative.
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay);
    void clearTrack(int trackIndex);
    void clearTracks();
    TrackEntry* getCurrent(int trackIndex) const;
    const std::vector<TrackEntry*>& getTracks() const { return _tracks; }

    void setListener(EntryListener listener) { _listener = std::move(listener); }
    float timeScale = 1;

private:
    struct Queued {
        TrackEntry* entry;
        EventType type;
        const EventKey* key;
    };

    TrackEntry* newEntry(int trackIndex, Animation* animation, bool loop, TrackEntry* last);
    void setCurrent(int trackIndex, TrackEntry* entry);
    void finish(TrackEntry* entry);  // end, then dispose
    void disposeNext(TrackEntry* entry);
    void advance(TrackEntry* entry, float delta);
    void post(TrackEntry* entry, EventType type, const EventKey* key = nullptr);
    void drain();
    // Drains, then the entry if it is still on a track (null otherwise).
    TrackEntry* drainKeeping(TrackEntry* entry);
    TrackEntry*& track(int trackIndex);

    std::shared_ptr<AnimationStateData> _data;
    std::vector<TrackEntry*> _tracks;
    std::vector<Queued> _queue;
    bool _draining = false;
    EntryListener _listener;
};

}  // namespace spine
