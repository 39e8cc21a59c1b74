#include "base/Scheduler.h"

#include <algorithm>

#include "base/ScriptSupport.h"
#include "base/Timer.h"

namespace cc {

const int Scheduler::PRIORITY_SYSTEM = INT_MIN;
const int Scheduler::PRIORITY_NON_SYSTEM_MIN = INT_MIN + 1;

struct Scheduler::Timer {
    void* target = nullptr;
    std::string key;
    ccSchedulerFunc callback;
    float interval = 0;
    float delay = 0;
    unsigned int repeat = 0;
    unsigned int timesExecuted = 0;
    float elapsed = 0;
    bool useDelay = false;
    bool cancelled = false;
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
    int priority = 0;
    ccSchedulerFunc callback;
    bool cancelled = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    if (!callback || !target)
        return;
    if (paused)
        _pausedTargets.insert(target);
    for (auto& timer : _timers) {
        if (!timer->cancelled && timer->target == target && timer->key == key) {
            timer->interval = interval;
            return;
        }
    }
    auto timer = std::make_shared<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = callback;
    timer->interval = std::max(interval, 0.0f);
    timer->delay = std::max(delay, 0.0f);
    timer->useDelay = delay > 0.0f;
    timer->repeat = repeat;
    _timers.push_back(std::move(timer));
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
    unscheduleUpdate(target);
    if (paused)
        _pausedTargets.insert(target);
    auto entry = std::make_shared<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->callback = callback;
    auto at = std::upper_bound(_updates.begin(), _updates.end(), priority,
                               [](int p, const std::shared_ptr<UpdateEntry>& e) { return p < e->priority; });
    _updates.insert(at, std::move(entry));
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    for (auto& timer : _timers)
        if (timer->target == target && timer->key == key && timer->scriptEntryId == 0)
            timer->cancelled = true;
    purgeCancelled();
}

void Scheduler::unscheduleUpdate(void* target)
{
    for (auto& entry : _updates)
        if (entry->target == target)
            entry->cancelled = true;
    purgeCancelled();
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;
    for (auto& timer : _timers)
        if (timer->target == target)
            timer->cancelled = true;
    for (auto& entry : _updates)
        if (entry->target == target)
            entry->cancelled = true;
    _pausedTargets.erase(target);
    purgeCancelled();
}

void Scheduler::unscheduleAll()
{
    for (auto& timer : _timers)
        timer->cancelled = true;
    for (auto& entry : _updates)
        entry->cancelled = true;
    _pausedTargets.clear();
    purgeCancelled();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    return std::any_of(_timers.begin(), _timers.end(), [&](const std::shared_ptr<Timer>& timer) {
        return !timer->cancelled && timer->target == target && timer->key == key;
    });
}

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused)
{
    auto timer = std::make_shared<Timer>();
    timer->scriptEntryId = ++_nextScriptEntryId;
    timer->scriptHandler = handler;
    timer->scriptPaused = paused;
    timer->interval = std::max(interval, 0.0f);
    timer->repeat = CC_REPEAT_FOREVER;
    _timers.push_back(timer);
    return timer->scriptEntryId;
}

void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID)
{
    for (auto& timer : _timers)
        if (timer->scriptEntryId != 0 && timer->scriptEntryId == scheduleScriptEntryID)
            timer->cancelled = true;
    purgeCancelled();
}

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
// cancelled from inside its callback.
void Scheduler::runTimer(Timer& timer, float dt)
{
    const bool forever = timer.repeat == CC_REPEAT_FOREVER;
    auto finished = [&] {
        if (!forever && timer.timesExecuted > timer.repeat)
            timer.cancelled = true;
        return timer.cancelled;
    };
    timer.elapsed += dt;
    if (timer.useDelay) {
        if (timer.elapsed < timer.delay)
            return;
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
    for (int run = 0; run < due; ++run) {
        timer.elapsed -= timer.interval;
        ++timer.timesExecuted;
        fireTimer(timer, timer.interval);
        if (finished())
            return;
    }
}

void Scheduler::update(float dt)
{
    dt *= _timeScale;
    _updating = true;

    // Snapshots: entries added by callbacks start with the next frame, and
    // entries cancelled by callbacks are skipped through their flag. The
    // outermost update keeps its snapshot's storage from frame to frame.
    static std::vector<std::shared_ptr<UpdateEntry>> kept;
    static bool keptInUse = false;
    std::vector<std::shared_ptr<UpdateEntry>> local;
    struct Snapshot {
        std::vector<std::shared_ptr<UpdateEntry>>& list;
        bool ownsKept;
        // Let go (also when a callback raises) and hand the kept storage back.
        ~Snapshot()
        {
            list.clear();
            if (ownsKept)
                keptInUse = false;
        }
    } snapshot{keptInUse ? local : kept, !keptInUse};
    keptInUse = true;
    auto& updates = snapshot.list;
    updates.assign(_updates.begin(), _updates.end());
    for (const auto& entry : updates)
        if (!entry->cancelled && !isTargetPaused(entry->target))
            entry->callback(dt);

    const auto timers = _timers;
    for (const auto& timer : timers) {
        if (timer->cancelled)
            continue;
        const bool paused = timer->scriptEntryId ? timer->scriptPaused : isTargetPaused(timer->target);
        if (!paused)
            runTimer(*timer, dt);
    }

    _updating = false;
    purgeCancelled();
    runFunctionsInMainThread();
}

void Scheduler::runFunctionsInMainThread()
{
    if (!_functionsQueued.load(std::memory_order_acquire))
        return;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        functions.swap(_functionsToPerform);
        _functionsQueued.store(false, std::memory_order_relaxed);
    }
    for (auto& function : functions)
        function();
}

void Scheduler::purgeCancelled()
{
    if (_updating)
        return;
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [](const auto& t) { return t->cancelled; }),
                  _timers.end());
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(), [](const auto& e) { return e->cancelled; }),
                   _updates.end());
}

} // namespace cc
