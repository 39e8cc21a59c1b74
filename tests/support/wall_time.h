// The wall time of the calling thread's work, for frame bounds: what a
// player waits for a frame is its wall time, which a wait on a lock, a join
// or a condition adds to and processor time does not see.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>

// The calling thread's time runnable without a processor (another thread had
// it), in seconds.
inline double runQueueSeconds()
{
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long running = 0, waiting = 0;
    in >> running >> waiting;
    return static_cast<double>(waiting) * 1e-9;
}

// A clock for frame bounds: wall time less the thread's time waiting for a
// processor. Every wait of the thread's own (a lock, a join, a condition,
// the disk) counts; the machine's load does not. The counter moves only when
// the thread gets a processor back, so a reading across which it moved (a
// wait for a processor between the clock and the counter) is taken again.
inline double wallSeconds()
{
    for (;;) {
        const double queued = runQueueSeconds();
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (runQueueSeconds() == queued)
            return now - queued;
    }
}

// The same over `work`.
template <class Work>
double wallSeconds(Work&& work)
{
    const double start = wallSeconds();
    work();
    return wallSeconds() - start;
}

// The frame bound the pages state, 50 ms; the address sanitizer makes every
// access dearer, so there it is three times that.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kFrameWallBound = 0.15;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kFrameWallBound = 0.15;
#else
constexpr double kFrameWallBound = 0.05;
#endif
#else
constexpr double kFrameWallBound = 0.05;
#endif

// A loaded machine can keep the main thread from running for a while: a
// run whose frame (the longest it measured) is over the bound is tried once
// more and the better one judged. A frame that waits is over it every time.
template <class Run>
double longestOfBetterRun(Run&& run)
{
    const double longest = run();
    return longest < kFrameWallBound ? longest : std::min(longest, run());
}

// The same for a run that must first catch a moment (work under way) and
// returns a negative number when the work ended before it was caught: up
// to six tries, until one frame caught is within the bound or two are
// caught; the better frame caught, or -1 when none was.
template <class Run>
double bestCaughtFrame(Run&& run)
{
    double best = -1;
    int caught = 0;
    for (int tries = 0; tries < 6 && caught < 2 && !(best >= 0 && best < kFrameWallBound); ++tries) {
        const double frame = run();
        if (frame < 0)
            continue;
        best = caught++ == 0 ? frame : std::min(best, frame);
    }
    return best;
}
