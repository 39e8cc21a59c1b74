// Processor time of the calling thread, for the growth tests: they compare
// the time of an input with that of a larger one (4 times the input within
// 8 times the time), the best of a few runs each, so that what a loaded
// machine takes from the thread while it waits does not count.
#pragma once

#include <algorithm>
#include <ctime>

inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The best of `runs` times of `work()`, in seconds.
template <class Work>
double bestThreadTime(int runs, Work&& work)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const double start = threadSeconds();
        work();
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}
