// The scheduler: per-target timers with keys, per-frame updates ordered by
// priority, script timer entries and the queue of functions handed to the
// main thread by worker threads. All of it is real; only the main-thread
// queue is touched from other threads. A target's timers and update are
// found through a hash map by target and a script timer through one by its
// id, so adding or removing one costs the same however many the game holds.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Ref.h"

namespace cc {

using ccSchedulerFunc = std::function<void(float)>;

// Repeat count of a timer that never stops.
constexpr unsigned int CC_REPEAT_FOREVER = UINT_MAX - 1;

class Scheduler : public Ref {
public:
    // Priority of the engine's own per-frame updates (run before any node's).
    static const int PRIORITY_SYSTEM;
    static const int PRIORITY_NON_SYSTEM_MIN;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    // A scale that is not a finite number is refused with a log line.
    void setTimeScale(float timeScale);

    // One frame: per-frame updates (lowest priority first), timers, script
    // entries, then the functions queued for the main thread.
    void update(float dt);

    // A keyed timer of a target. repeat counts the runs after the first one;
    // CC_REPEAT_FOREVER never stops. Scheduling an existing key again only
    // changes its interval.
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                  const std::string& key);

    // Per-frame update of a target; a target has at most one.
    void schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }

    void unschedule(const std::string& key, void* target);
    void unscheduleUpdate(void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, const void* target) const;

    // Script timers: each fire sends a schedule script event with the handler.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);
    // Every script timer: their handlers belong to a Lua state that goes.
    void unscheduleScriptEntries();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Thread-safe: the function runs on the main thread in the next update.
    void performFunctionInMainThread(std::function<void()> function);
    void removeAllFunctionsToBePerformedInMainThread();
    // Runs the queued functions now (update does this at its end).
    void runFunctionsInMainThread();

private:
    struct Timer;
    struct UpdateEntry;
    using TimerList = std::list<std::shared_ptr<Timer>>;
    using UpdateList = std::list<std::shared_ptr<UpdateEntry>>;
    // What one target has scheduled: its per-frame update and its keyed
    // timers (held by _timers; a target has few).
    struct TargetEntries {
        UpdateEntry* update = nullptr;
        std::vector<Timer*> timers;
    };
    // Entries taken out of the lists by one call, let go when the call is
    // done, so that what their callbacks hold is freed with the lists
    // consistent.
    using Dropped = std::vector<std::shared_ptr<void>>;

    TargetEntries* findTarget(const void* target);
    Timer* findTimer(const void* target, const std::string& key);
    void dropTimer(Timer& timer, Dropped& dropped);
    void dropUpdate(UpdateEntry& entry, Dropped& dropped);
    void forgetTargetIfEmpty(const void* target);
    void runTimer(Timer& timer, float dt);
    void fireTimer(Timer& timer, float elapsed);
    void runUpdates(std::vector<std::shared_ptr<UpdateEntry>>& walk, float dt);
    void runTimers(std::vector<std::shared_ptr<Timer>>& walk, float dt);

    float _timeScale = 1.0f;
    std::map<int, UpdateList> _updates; // by priority, each in scheduling order
    TimerList _timers;                  // in scheduling order
    std::unordered_map<const void*, TargetEntries> _targets;
    std::unordered_map<unsigned int, Timer*> _scriptEntries; // held by _timers
    std::unordered_set<const void*> _pausedTargets;
    unsigned int _nextScriptEntryId = 0;
    // The outermost update walks copies of the lists kept here from frame to
    // frame; an update run from inside a callback walks copies of its own.
    std::vector<std::shared_ptr<UpdateEntry>> _updateWalk;
    std::vector<std::shared_ptr<Timer>> _timerWalk;
    bool _walking = false;

    std::mutex _queueMutex;
    std::vector<std::function<void()>> _functionsToPerform;
    // Set under the lock while the queue holds work: an empty queue is
    // looked at without taking the lock that workers post under.
    std::atomic<bool> _functionsQueued{false};
};

} // namespace cc
