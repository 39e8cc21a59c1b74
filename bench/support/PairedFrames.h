// Frames with a piece of work beside the same frames without it: the
// benchmarks of a cost a game pays every frame (text that changes, a render
// texture redrawn) against its peer, the same scene left alone.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "ProcessCost.h"
#include "ShortRun.h"

namespace bench {

// Rounds of `perRound` frames with `work` done before each, then as many
// without it, in turn, so that a busy spell of the machine weighs on both
// alike; adds each side's cost to `with` and `without` and returns the frames
// of one side.
template <class Work, class Frame>
int pairedFrames(int rounds, int perRound, Work&& work, Frame&& frame, Cost& with, Cost& without)
{
    for (int r = 0; r < rounds; ++r) {
        with += measure([&] {
            for (int f = 0; f < perRound; ++f) {
                work();
                frame();
            }
        });
        without += measure([&] {
            for (int f = 0; f < perRound; ++f)
                frame();
        });
    }
    return rounds * perRound;
}

// Each side's cost over the same number of frames.
struct PairedCosts {
    Cost with, without;
    int frames = 0;
};

// After 30 frames of warm-up with `work`, rounds of pairedFrames for each
// iteration of `state`, timed by the frames with the work.
template <class Work, class Frame>
PairedCosts pairedRun(benchmark::State& state, Work&& work, Frame&& frame)
{
    for (int i = 0; i < 30; ++i) {
        work();
        frame();
    }
    const int rounds = sized(16, 1), perRound = sized(15, 3);
    PairedCosts costs;
    for (auto _ : state) {
        const double before = costs.with.wall;
        costs.frames += pairedFrames(rounds, perRound, work, frame, costs.with, costs.without);
        state.SetIterationTime(costs.with.wall - before);
    }
    return costs;
}

// "<with>_ms", "<with>_cpu_ms", "<without>_ms" and "<without>_cpu_ms" a
// frame, "vs_<without>" the ratio of the CPU times, and "rss_mb".
inline void reportPaired(benchmark::State& state, const PairedCosts& costs, const std::string& with,
                         const std::string& without)
{
    const double frames = costs.frames;
    state.counters[with + "_ms"] = costs.with.wall * 1e3 / frames;
    state.counters[with + "_cpu_ms"] = costs.with.cpu * 1e3 / frames;
    state.counters[without + "_ms"] = costs.without.wall * 1e3 / frames;
    state.counters[without + "_cpu_ms"] = costs.without.cpu * 1e3 / frames;
    state.counters["vs_" + without] = costs.with.cpu / costs.without.cpu;
    state.counters["rss_mb"] = residentMegabytes();
}

} // namespace bench
