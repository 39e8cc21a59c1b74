/*
 * Runs callbacks as time passes: per-frame updates, timers with intervals, and functions posted by
 * other threads. The lists _timers and _updates own the entries and give the running order, while
 * _targets and _scriptEntries only index them with plain pointers, so both sides must change
 * together. Each frame, update scales the time step, walks copies of the updates and then of the
 * timers, and last empties the function queue. Callbacks may add or cancel entries during a walk:
 * cancelling sets a flag the walk checks, and the removed entry is kept alive until the walk lets
 * go of it. Only the function queue is guarded by a mutex.
 */
#include "base/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ScriptSupport.h"
#include "base/Timer.h"

namespace cc {

// The lowest int sorts first in _updates, so these updates run before those of any other priority.
const int Scheduler::PRIORITY_SYSTEM = INT_MIN;
const int Scheduler::PRIORITY_NON_SYSTEM_MIN = INT_MIN + 1;

// A timer of a target or, when scriptEntryId is not 0, of a script. elapsed holds the time not yet
// used up by a run.
struct Scheduler::Timer {
    void* target = nullptr;
    std::string key;
    ccSchedulerFunc callback;
    float interval = 0;
    float delay = 0;
    // Runs after the first: with 2 the timer ends after its third run, when timesExecuted (3)
    // exceeds it.
    unsigned int repeat = 0;
    unsigned int timesExecuted = 0;
    float elapsed = 0;
    bool useDelay = false;
    bool cancelled = false;
    // A list iterator stays valid while other entries come and go, so removal needs no search of
    // the list.
    TimerList::iterator place; // in _timers, while not cancelled
    // Script entries: id > 0, own paused flag, no target.
    unsigned int scriptEntryId = 0;
    unsigned int scriptHandler = 0;
    bool scriptPaused = false;

    // A script entry owns its handler: the handler ends with the entry.
    ~Timer()
    {
        if (scriptEntryId == 0 || scriptHandler == 0)
            return;
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->releaseHandler(static_cast<int>(scriptHandler));
    }
};

struct Scheduler::UpdateEntry {
    void* target = nullptr;
    // Kept so that dropUpdate can find the list the entry is in.
    int priority = 0;
    ccSchedulerFunc callback;
    bool cancelled = false;
    UpdateList::iterator place; // in its priority's list, while not cancelled
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::setTimeScale(float timeScale)
{
    // An infinite or NaN scale would spread into every time step. Zero and negative scales are
    // accepted; runTimer then counts no time, while per-frame callbacks get the scaled value as it
    // is.
    if (!std::isfinite(timeScale)) {
        log("Scheduler::setTimeScale - %g is not a finite number, %g kept", double(timeScale), double(_timeScale));
        return;
    }
    _timeScale = timeScale;
}

// The pointer stays valid while other targets are added, but not once this target's own entry is
// erased.
Scheduler::TargetEntries* Scheduler::findTarget(const void* target)
{
    const auto found = _targets.find(target);
    return found == _targets.end() ? nullptr : &found->second;
}

Scheduler::Timer* Scheduler::findTimer(const void* target, const std::string& key)
{
    TargetEntries* entries = findTarget(target);
    if (!entries)
        return nullptr;
    for (Timer* timer : entries->timers) {
        if (timer->key == key)
            return timer;
    }
    return nullptr;
}

// Takes a timer out of the running order and the indexes; a walk of the
// frame that still holds it skips it through its flag.
void Scheduler::dropTimer(Timer& timer, Dropped& dropped)
{
    timer.cancelled = true;
    if (timer.scriptEntryId != 0) {
        _scriptEntries.erase(timer.scriptEntryId);
    } else if (TargetEntries* entries = findTarget(timer.target)) {
        // The last element fills the gap, since this vector's order has no effect on the running
        // order. Searching from the back finds the timer at once when unscheduleAllForTarget drops
        // the last one each time.
        auto& timers = entries->timers; // looked through from the last one added
        for (auto at = timers.rbegin(); at != timers.rend(); ++at) {
            if (*at == &timer) {
                *at = timers.back();
                timers.pop_back();
                break;
            }
        }
    }
    // Ownership moves out before the erase, so the timer outlives its list node and the caller can
    // still read it until dropped ends.
    dropped.push_back(std::move(*timer.place));
    _timers.erase(timer.place);
}

// Leaves the target's entry in _targets even if it is now empty: schedulePerFrame still holds a
// reference to it, and other callers remove it themselves.
void Scheduler::dropUpdate(UpdateEntry& entry, Dropped& dropped)
{
    entry.cancelled = true;
    if (TargetEntries* entries = findTarget(entry.target))
        entries->update = nullptr;
    const auto bucket = _updates.find(entry.priority);
    dropped.push_back(std::move(*entry.place));
    bucket->second.erase(entry.place);
    if (bucket->second.empty())
        _updates.erase(bucket);
}

// Leaves the paused flag alone, so a paused target that loses its last entry is still paused when
// something new is scheduled for it.
void Scheduler::forgetTargetIfEmpty(const void* target)
{
    const auto found = _targets.find(target);
    if (found != _targets.end() && !found->second.update && found->second.timers.empty())
        _targets.erase(found);
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    if (!callback || !target)
        return;
    // The flag covers everything the target has scheduled, not just this timer, and is set even
    // when the key exists. Passing false does not resume a paused target.
    if (paused)
        _pausedTargets.insert(target);
    if (Timer* existing = findTimer(target, key)) {
        existing->interval = interval;
        return;
    }
    auto timer = std::make_shared<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = callback;
    timer->interval = std::max(interval, 0.0f);
    timer->delay = std::max(delay, 0.0f);
    // With delay 2 and interval 1 the runs come at 2, 3, 4 and so on; without a delay the first
    // run waits one interval.
    timer->useDelay = delay > 0.0f;
    timer->repeat = repeat;
    _targets[target].timers.push_back(timer.get());
    // Taken before the move below empties the shared pointer.
    Timer* added = timer.get();
    added->place = _timers.insert(_timers.end(), std::move(timer));
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key)
{
    schedule(callback, target, interval, CC_REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused)
{
    if (!callback || !target)
        return;
    // Declared first so that it is destroyed last: the replaced callback is freed when the new
    // entry is already in place.
    Dropped dropped;
    TargetEntries& entries = _targets[target];
    if (entries.update)
        dropUpdate(*entries.update, dropped);
    if (paused)
        _pausedTargets.insert(target);
    auto entry = std::make_shared<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->callback = callback;
    entries.update = entry.get();
    UpdateList& bucket = _updates[priority];
    UpdateEntry* added = entry.get();
    // A replaced update joins the end of its priority's list, even if the priority did not change.
    added->place = bucket.insert(bucket.end(), std::move(entry));
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    Dropped dropped;
    if (Timer* timer = findTimer(target, key)) {
        dropTimer(*timer, dropped);
        forgetTargetIfEmpty(target);
    }
}

void Scheduler::unscheduleUpdate(void* target)
{
    Dropped dropped;
    TargetEntries* entries = findTarget(target);
    if (entries && entries->update) {
        dropUpdate(*entries->update, dropped);
        forgetTargetIfEmpty(target);
    }
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;
    Dropped dropped;
    if (TargetEntries* entries = findTarget(target)) {
        if (entries->update)
            dropUpdate(*entries->update, dropped);
        // Each call removes the timer from this vector, which ends the loop.
        while (!entries->timers.empty())
            dropTimer(*entries->timers.back(), dropped);
        _targets.erase(target);
    }
    // Targets are known only by address, so a flag left behind would pause a later object made at
    // the same address.
    _pausedTargets.erase(target);
}

void Scheduler::unscheduleAll()
{
    Dropped dropped;
    // The moves leave null pointers in the lists, which is fine as no callback is run or freed
    // before they are cleared below.
    for (auto& timer : _timers) {
        timer->cancelled = true;
        dropped.push_back(std::move(timer));
    }
    for (auto& bucket : _updates) {
        for (auto& entry : bucket.second) {
            entry->cancelled = true;
            dropped.push_back(std::move(entry));
        }
    }
    _timers.clear();
    _updates.clear();
    _targets.clear();
    _scriptEntries.clear();
    _pausedTargets.clear();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    const auto found = _targets.find(target);
    return found != _targets.end() &&
           std::any_of(found->second.timers.begin(), found->second.timers.end(),
                       [&](const Timer* timer) { return timer->key == key; });
}

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused)
{
    auto timer = std::make_shared<Timer>();
    // Ids count up; after a wrap an id still in use is passed over.
    auto slot = _scriptEntries.end();
    do {
        ++_nextScriptEntryId;
        // 0 marks a timer that is not a script's, so it is never handed out: after UINT_MAX the
        // count wraps to 0 and the next try is 1.
        if (_nextScriptEntryId != 0) {
            const auto added = _scriptEntries.emplace(_nextScriptEntryId, nullptr);
            if (added.second)
                slot = added.first;
        }
    } while (slot == _scriptEntries.end());
    slot->second = timer.get();
    timer->scriptEntryId = _nextScriptEntryId;
    timer->scriptHandler = handler;
    timer->scriptPaused = paused;
    timer->interval = std::max(interval, 0.0f);
    timer->repeat = CC_REPEAT_FOREVER;
    // Copied, not moved, as the timer is still read for the return value.
    timer->place = _timers.insert(_timers.end(), timer);
    return timer->scriptEntryId;
}

// An unknown id is ignored. The handler is released with the last holder of the timer: at the end
// of this call, or with the walk if called from inside one.
void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID)
{
    Dropped dropped;
    const auto found = _scriptEntries.find(scheduleScriptEntryID);
    if (found != _scriptEntries.end())
        dropTimer(*found->second, dropped);
}

void Scheduler::unscheduleScriptEntries()
{
    Dropped dropped;
    // Collected first because dropTimer erases from _scriptEntries, which would invalidate the
    // iterator of a loop over it.
    std::vector<Timer*> timers;
    for (const auto& entry : _scriptEntries)
        timers.push_back(entry.second);
    for (Timer* timer : timers)
        dropTimer(*timer, dropped);
}

// The flag is looked at as a walk reaches each entry, so a pause from a callback already holds for
// the target's later entries in the same frame.
void Scheduler::pauseTarget(void* target)
{
    if (target)
        _pausedTargets.insert(target);
}

void Scheduler::resumeTarget(void* target) { _pausedTargets.erase(target); }

bool Scheduler::isTargetPaused(void* target) const { return _pausedTargets.count(target) != 0; }

void Scheduler::performFunctionInMainThread(std::function<void()> function)
{
    if (!function)
        return;
    std::lock_guard<std::mutex> lock(_queueMutex);
    _functionsToPerform.push_back(std::move(function));
    _functionsQueued.store(true, std::memory_order_release);
}

// Functions already swapped out by runFunctionsInMainThread are not in the queue any more and
// still run.
void Scheduler::removeAllFunctionsToBePerformedInMainThread()
{
    std::lock_guard<std::mutex> lock(_queueMutex);
    _functionsToPerform.clear();
    _functionsQueued.store(false, std::memory_order_relaxed);
}

void Scheduler::fireTimer(Timer& timer, float elapsed)
{
    if (timer.scriptEntryId == 0) {
        timer.callback(elapsed);
        return;
    }
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    SchedulerScriptData data(static_cast<int>(timer.scriptHandler), elapsed);
    ScriptEvent event(ScriptEventKind::ScheduleEvent, &data);
    engine->dispatchScriptEvent(&event);
}

// Advances one timer by dt; fires it as often as its interval fits, at most
// kMostRunsPerUpdate times, stopping when it runs out of repeats or is
// cancelled from inside its callback. A frame below zero or not a number
// counts as no time, and the elapsed time stays finite.
void Scheduler::runTimer(Timer& timer, float dt)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0.
    if (!(dt > 0.0f))
        dt = 0.0f;
    const bool forever = timer.repeat == CC_REPEAT_FOREVER;
    // The frame's walk still holds a timer that ran out, so it lives on
    // until the walk ends.
    auto finished = [&] {
        // Used after every run, as the callback may have cancelled the timer itself; that case
        // skips the drop, which must happen only once.
        if (!timer.cancelled && !forever && timer.timesExecuted > timer.repeat) {
            Dropped dropped;
            dropTimer(timer, dropped);
            if (timer.scriptEntryId == 0)
                forgetTargetIfEmpty(timer.target);
        }
        return timer.cancelled;
    };
    timer.elapsed = std::min(timer.elapsed + dt, std::numeric_limits<float>::max());
    if (timer.useDelay) {
        if (timer.elapsed < timer.delay)
            return;
        // Time beyond the delay counts towards the first interval: with delay 2 and 2.5 elapsed,
        // 0.5 is carried over.
        timer.elapsed -= timer.delay;
        timer.useDelay = false;
        ++timer.timesExecuted;
        fireTimer(timer, timer.delay);
        if (finished())
            return;
    }
    // A zero interval, or more runs due than the bound: one run with all of it.
    const int due = dueRuns(timer.elapsed, timer.interval);
    if (due < 0) {
        const float elapsed = timer.elapsed;
        timer.elapsed = 0;
        ++timer.timesExecuted;
        fireTimer(timer, elapsed);
        finished();
        return;
    }
    // With interval 0.5 and 1.25 elapsed, two due runs leave 0.25 for the next frame.
    for (int run = 0; run < due; ++run) {
        timer.elapsed -= timer.interval;
        ++timer.timesExecuted;
        fireTimer(timer, timer.interval);
        if (finished())
            return;
    }
}

// Walks of the frame: entries added by callbacks start with the next frame,
// and entries cancelled by callbacks are skipped through their flag.
void Scheduler::runUpdates(std::vector<std::shared_ptr<UpdateEntry>>& walk, float dt)
{
    // The map is sorted by priority, so the copy runs from the lowest up. It appends, so the walk
    // must come in empty.
    for (const auto& bucket : _updates)
        walk.insert(walk.end(), bucket.second.begin(), bucket.second.end());
    for (const auto& entry : walk)
        if (!entry->cancelled && !isTargetPaused(entry->target))
            entry->callback(dt);
}

void Scheduler::runTimers(std::vector<std::shared_ptr<Timer>>& walk, float dt)
{
    // Copied after the updates have run, so a timer scheduled by an update callback already takes
    // part in this frame.
    walk.assign(_timers.begin(), _timers.end());
    for (const auto& timer : walk) {
        if (timer->cancelled)
            continue;
        const bool paused = timer->scriptEntryId ? timer->scriptPaused : isTargetPaused(timer->target);
        if (!paused)
            runTimer(*timer, dt);
    }
}

void Scheduler::update(float dt)
{
    dt *= _timeScale;
    {
        // The outermost update keeps the walks' storage from frame to frame;
        // the walks let go of their entries also when a callback raises.
        std::vector<std::shared_ptr<UpdateEntry>> localUpdates;
        std::vector<std::shared_ptr<Timer>> localTimers;
        // Clearing keeps the vectors' capacity for the next frame. Only the outermost update
        // resets _walking; a nested one must leave it set, as the outer loops are still going
        // through the kept vectors.
        struct Walks {
            Scheduler& scheduler;
            std::vector<std::shared_ptr<UpdateEntry>>& updates;
            std::vector<std::shared_ptr<Timer>>& timers;
            bool ownsKept;
            ~Walks()
            {
                updates.clear();
                timers.clear();
                if (ownsKept)
                    scheduler._walking = false;
            }
        } walks{*this, _walking ? localUpdates : _updateWalk, _walking ? localTimers : _timerWalk, !_walking};
        // Set only after walks has read the old value to choose its vectors.
        _walking = true;
        runUpdates(walks.updates, dt);
        runTimers(walks.timers, dt);
    }
    // Runs after the walks have ended, so a queued function that calls update gets the kept
    // vectors, not local ones.
    runFunctionsInMainThread();
}

void Scheduler::runFunctionsInMainThread()
{
    // Pairs with the release store in performFunctionInMainThread. A post that is missed here
    // stays queued for the next call.
    if (!_functionsQueued.load(std::memory_order_acquire))
        return;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // Taken out as a batch so the functions run without the lock and may post more; those wait
        // for the next call.
        functions.swap(_functionsToPerform);
        _functionsQueued.store(false, std::memory_order_relaxed);
    }
    for (auto& function : functions)
        function();
}

} // namespace cc
