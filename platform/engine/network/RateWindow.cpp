#include "network/RateWindow.h"

namespace cc::network {

namespace {

// Samples closer together are merged, so a window holds at most its length
// divided by this.
constexpr auto kSampleSpacing = std::chrono::milliseconds(100);

} // namespace

RateWindow::RateWindow(int64_t bytesPerSecond, std::chrono::milliseconds window, Clock::time_point start)
    : _bytesPerSecond(bytesPerSecond), _window(window), _start(start)
{
    _samples.push_back({start, 0});
}

bool RateWindow::tooSlow(Clock::time_point now, int64_t total)
{
    Sample& last = _samples.back();
    if (total != last.total) {
        // A merged sample dates its later bytes up to 100 ms early.
        if (now - last.at < kSampleSpacing && _samples.size() > 1)
            last.total = total;
        else
            _samples.push_back({now, total});
    }
    if (now - _start < _window)
        return false;
    const Clock::time_point windowStart = now - _window;
    while (_samples.size() > 1 && _samples[1].at <= windowStart)
        _samples.pop_front();
    const int64_t received = total - _samples.front().total;
    return received * 1000 < _bytesPerSecond * int64_t(_window.count());
}

} // namespace cc::network
