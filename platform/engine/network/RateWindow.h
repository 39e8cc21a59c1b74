// The least average speed of a transfer over a sliding window: the bytes of
// the last `window` must reach `bytesPerSecond` times its length, so a burst
// counts for the window it falls in and no longer. The transfer is judged
// once it has run a whole window from `start` (the transport gives the
// answer body's first byte, so the wait for the answer is not counted).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace cc::network {

class RateWindow {
public:
    using Clock = std::chrono::steady_clock;

    // `start`: when the judging begins, with nothing received.
    RateWindow(int64_t bytesPerSecond, std::chrono::milliseconds window, Clock::time_point start);

    // `total`: the bytes received by `now` (never less than before). True
    // when the transfer has run the window and the last window brought fewer
    // bytes than the rate asks.
    bool tooSlow(Clock::time_point now, int64_t total);

private:
    struct Sample {
        Clock::time_point at;
        int64_t total;
    };
    int64_t _bytesPerSecond;
    std::chrono::milliseconds _window;
    Clock::time_point _start;
    // Oldest first; the first one is the last at or before the window's start.
    std::deque<Sample> _samples;
};

} // namespace cc::network
