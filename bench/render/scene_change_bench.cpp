// A scene change that drops many objects and a large texture, through the
// director's frame loop under the program's heap policy (run with
// LP_NUM_THREADS=2, as the game runs here).
//
// BM_scene_change/count: a scene of `count` sprites, each holding a text of
// 10 KB, over a 2048 x 2048 background (whose release asks for the freed
// heap to be given back), shown for two frames, then replaced by an empty
// scene, and eight frames after it. The time is the mean of each change's
// worst frame, its wall time less the main thread's waits for a processor
// (the frame bound of docs/performance.md is 50 ms); "worst_ms" is the
// worst of them, "worst_cpu_ms" the most main-thread CPU such a frame took, "resident_mb" the process's resident memory after the last change's
// frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"

#include "engine_stage.h"
#include "peak_memory.h"
#include "text_sprite.h"
#include "thread_time.h"
#include "wall_time.h"

namespace {

using namespace cc;

Texture2D* solid(int side, unsigned char shade)
{
    const std::vector<unsigned char> pixels(size_t(side) * side * 4, shade);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888,
                          side, side, Size(side, side));
    return texture;
}

void BM_scene_change(benchmark::State& state)
{
    Director* director = bench::engineStage("scene change bench", 480, 320);
    const int count = static_cast<int>(state.range(0));
    const auto frame = [&] { director->mainLoop(1.0f / 60); };
    double worstCpu = 0;
    double worstOfAll = 0;
    for (auto _ : state) {
        Texture2D* dot = solid(2, 200);
        Texture2D* background = solid(2048, 90);
        Scene* full = textScene(dot, background, count, 480, 320);
        background->release();
        dot->release();
        director->replaceScene(full);
        frame();
        frame();
        director->replaceScene(Scene::create());
        double worst = 0;
        for (int i = 0; i < 8; ++i) {
            const double cpu = threadSeconds();
            const double wall = wallSeconds([&] { frame(); });
            if (wall > worst) {
                worst = wall;
                worstCpu = std::max(worstCpu, threadSeconds() - cpu);
            }
        }
        worstOfAll = std::max(worstOfAll, worst);
        state.SetIterationTime(worst);
    }
    state.counters["worst_ms"] = worstOfAll * 1e3;
    state.counters["worst_cpu_ms"] = worstCpu * 1e3;
    state.counters["resident_mb"] = static_cast<double>(residentBytes()) / 1e6;
}
BENCHMARK(BM_scene_change)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace
