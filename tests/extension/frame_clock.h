// A frame's wall time on the main thread less the time the kernel kept the
// thread runnable without a processor, as wallSeconds() (wall_time.h) counts
// it, with each end read so that a wait for a processor between the clock and
// the counter is not taken for the frame's own: the counter moves only when
// the thread gets a processor back, so a reading across which it moved is
// taken again.
#pragma once

#include "wall_time.h"

#include <chrono>

inline double frameClockSeconds()
{
    for (;;) {
        const double queued = runQueueSeconds();
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (runQueueSeconds() == queued)
            return now - queued;
    }
}

// The same over `work`, in seconds.
template <class Work>
double frameSeconds(Work&& work)
{
    const double start = frameClockSeconds();
    work();
    return frameClockSeconds() - start;
}
