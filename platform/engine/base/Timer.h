// The scheduler's timer object: an interval, a repeat count and a first
// delay, advanced by update(dt); each due run calls trigger with the time
// since the last one, and a timer that has run out cancels itself. What a
// run does belongs to the subclass (TimerTargetCallback runs a function).
#pragma once

#include <functional>

#include "base/Ref.h"

namespace cc {

// A timer runs at most kMostRunsPerUpdate times in one update: when more of
// its intervals are due (an interval far shorter than the frame, a large time
// scale), it runs once with all the elapsed time instead.
constexpr int kMostRunsPerUpdate = 8;

// The runs of `interval` due in `elapsed`: 0 when none, 1 to
// kMostRunsPerUpdate, or -1 for one run with all of `elapsed` (a zero
// interval, or more due than the bound). The ratio is bounded before it
// becomes an integer.
inline int dueRuns(float elapsed, float interval)
{
    if (interval <= 0.0f)
        return -1;
    if (!(elapsed >= interval))
        return 0;
    const float due = elapsed / interval;
    return due < static_cast<float>(kMostRunsPerUpdate + 1) ? static_cast<int>(due) : -1;
}

class Timer : public Ref {
public:
    // repeat counts the runs after the first one; CC_REPEAT_FOREVER never stops.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);
    void setAborted() { _aborted = true; }
    bool isAborted() const { return _aborted; }
    bool isExhausted() const;
    float getInterval() const { return _interval; }

    void update(float dt);
    virtual void trigger(float dt) = 0;
    virtual void cancel() = 0;

protected:
    Timer() = default;

    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
    bool _aborted = false;
};

// A timer that runs a function, and counts its cancellation.
class TimerTargetCallback : public Timer {
public:
    explicit TimerTargetCallback(std::function<void(float)> callback) : _callback(std::move(callback)) {}
    void trigger(float dt) override
    {
        if (_callback)
            _callback(dt);
    }
    void cancel() override { _cancelled = true; }
    bool isCancelled() const { return _cancelled; }

private:
    std::function<void(float)> _callback;
    bool _cancelled = false;
};

} // namespace cc
