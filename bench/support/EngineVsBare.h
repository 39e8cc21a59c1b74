// Interleaved runs of the engine's work and the bare library doing the same:
// each iteration runs one, then the other, so both see the same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `engineRun` and `bareRun` return the seconds of their timed part; the
// iteration's time is the engine's, and the counters give both and their
// ratio.
template <class Engine, class Bare>
void engineVsBare(benchmark::State& state, Engine engineRun, Bare bareRun)
{
    double engine = 0, bare = 0;
    for (auto _ : state) {
        const double e = engineRun();
        bare += bareRun();
        engine += e;
        state.SetIterationTime(e);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engine * 1e3 / runs;
    state.counters["bare_ms"] = bare * 1e3 / runs;
    state.counters["vs_bare"] = engine / bare;
}

} // namespace bench
