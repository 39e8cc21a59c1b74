// Processor time of the calling thread, for the growth checks where only time
// can tell: they compare the time of an input with that of one kGrowthScale
// times larger, the best of a few runs each, so that what a loaded machine
// takes from the thread while it waits does not count. Where the code can
// count its work (visits, comparisons, bytes, calls), a test counts that
// instead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <vector>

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

// The large input of a growth check is kGrowthScale times the small one. A
// linear cost then takes about kGrowthScale times as long, a quadratic one
// kGrowthScale^2 = 1024 times: the bound, three times linear, leaves room
// for the caches the large one outgrows and fails anything that grows
// faster than linear by a fair margin. The address sanitizer's shadow
// memory and quarantine add a cost per byte that grows with the working
// set: there the bound is five times linear, still far below quadratic.
constexpr int kGrowthScale = 32;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
constexpr double kGrowthBound = (kAddressSanitizer ? 5.0 : 3.0) * kGrowthScale;

struct GrowthTimes {
    double small = 0;
    double large = 0;
    double ratio() const { return large / small; }
};

// The best of `runs` times of each, run in turn (small, large, small, ...)
// so that a busy spell of the machine weighs on both alike.
template <class Small, class Large>
GrowthTimes bestGrowthTimes(int runs, Small&& small, Large&& large)
{
    GrowthTimes times{1e9, 1e9};
    for (int run = 0; run < runs; ++run) {
        times.small = std::min(times.small, bestThreadTime(1, small));
        times.large = std::min(times.large, bestThreadTime(1, large));
    }
    return times;
}

// Cost tests: two pieces of work whose times a test compares, each side tens
// of milliseconds so that a busy machine's scheduling cannot decide it, run
// in turn (first, second, first, ...) and the median of each kept. The
// address sanitizer's timings mean little (its checks weigh on some code far
// more than on other): there the bound is wider, and the rounds fewer, each
// side taking many times longer.
constexpr int kCostRounds = kAddressSanitizer ? 3 : 7;
constexpr double kCostBoundWidening = kAddressSanitizer ? 2.5 : 1.0;

struct PairedTimes {
    double first = 0;
    double second = 0;
};

template <class First, class Second>
PairedTimes medianThreadTimes(int rounds, First&& first, Second&& second)
{
    std::vector<double> firsts, seconds;
    for (int round = 0; round < rounds; ++round) {
        firsts.push_back(bestThreadTime(1, first));
        seconds.push_back(bestThreadTime(1, second));
    }
    const auto median = [](std::vector<double>& times) {
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
        return times[times.size() / 2];
    };
    return {median(firsts), median(seconds)};
}
