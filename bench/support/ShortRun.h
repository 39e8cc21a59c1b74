// The short mode of the benchmarks: CI runs every benchmark once with
// DORVANE_BENCH_SHORT set, to see that each still runs to its end. Sizes,
// frame counts and rounds shrink then; the figures of a short run mean
// nothing.
#pragma once

#include <cstdlib>

namespace bench {

inline bool shortRun()
{
    static const bool set = std::getenv("DORVANE_BENCH_SHORT") != nullptr;
    return set;
}

// `full` normally, `brief` in the short mode.
template <class T>
inline T sized(T full, T brief)
{
    return shortRun() ? brief : full;
}

} // namespace bench
