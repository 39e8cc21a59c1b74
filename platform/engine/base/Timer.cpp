/*
 * Turns frame times into timer runs. After setup, the first update only starts the clock; later
 * ones spend the first delay, if set, and then whole intervals. A run may abort the timer, so
 * _aborted is read again before each interval run.
 */
#include "base/Timer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Scheduler.h"

namespace cc {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    _elapsed = -1.0f;
    _interval = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    _delay = std::isfinite(delay) && delay > 0.0f ? delay : 0.0f;
    _useDelay = _delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == CC_REPEAT_FOREVER;
    _timesExecuted = 0;
    _aborted = false;
}

// With _repeat 2 the third run exhausts the timer, as 3 > 2.
bool Timer::isExhausted() const { return !_runForever && _timesExecuted > _repeat; }

void Timer::update(float dt)
{
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }
    // Capped so that the sum stays finite.
    _elapsed = std::min(_elapsed + dt, std::numeric_limits<float>::max());
    if (_useDelay) {
        if (_elapsed < _delay)
            return;
        _timesExecuted += 1;
        trigger(_delay);
        _elapsed -= _delay;
        _useDelay = false;
        if (isExhausted()) {
            cancel();
            return;
        }
    }
    // A zero interval, or more runs due than the bound: one run with all of it.
    const int due = _aborted ? 0 : dueRuns(_elapsed, _interval);
    if (due < 0) {
        _timesExecuted += 1;
        trigger(_elapsed);
        _elapsed = 0.0f;
        if (isExhausted())
            cancel();
        return;
    }
    for (int run = 0; run < due && !_aborted; ++run) {
        _timesExecuted += 1;
        trigger(_interval);
        // The rest carries over: 0.5 elapsed at interval 0.2 makes two runs and leaves about 0.1.
        _elapsed -= _interval;
        if (isExhausted()) {
            cancel();
            break;
        }
    }
}

} // namespace cc
