// What changing text costs a frame on the headless context (run with
// LP_NUM_THREADS=2, as the game runs here), through the director's frame
// loop after warm-up: main-thread CPU (the thread's clock) and wall time per
// frame, and resident memory.
//
// BM_labels/n: n TrueType labels of 30 characters (DejaVu Sans, 14 px) in a
// grid on a 1500 x 750 frame, in alternating rounds of frames where every
// label gets a new text of 30 characters (a window moved along the printable
// ASCII characters, so each frame changes every letter) and frames where
// they stand still. "change_cpu_ms" and "still_cpu_ms" are the main-thread
// CPU per frame of each, "vs_still" their ratio (the peer: the same labels
// unchanged), "change_x4" the changing frame's CPU over that of the size
// four times smaller (when it ran before in the same process). Resident
// memory is the process's: run one size alone (--benchmark_filter) for its
// own figure.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "renderer/FontFreeType.h"

#include "render/engine_stage.h"
#include "support/PairedFrames.h"
#include "support/ShortRun.h"

namespace {

using namespace cc;

constexpr int kWidth = 1500;
constexpr int kHeight = 750;
constexpr int kLength = 30;

Director* stage() { return bench::engineStage("label frames bench", kWidth, kHeight); }

// 30 characters from the printable ASCII ones, starting at the offset.
std::string textAt(int offset)
{
    static const std::string printable = [] {
        std::string s;
        for (char c = '!'; c <= '~'; ++c)
            s += c;
        return s;
    }();
    std::string text(kLength, ' ');
    for (int i = 0; i < kLength; ++i)
        text[static_cast<size_t>(i)] = printable[static_cast<size_t>(offset + i * 7) % printable.size()];
    return text;
}

double perQuarterSize(int size, double cpu)
{
    static std::map<int, double> seen;
    seen[size] = cpu;
    const auto quarter = seen.find(size / 4);
    return quarter == seen.end() ? 0 : cpu / quarter->second;
}

void BM_labels(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Director* director = stage();
    Scene* scene = Scene::create();
    std::vector<Label*> labels;
    const int columns = 8;
    for (int i = 0; i < count; ++i) {
        Label* label = Label::createWithTTF(textAt(i), FontFreeType::kDefaultFontFile, 14);
        label->setPosition(95.0f + static_cast<float>(i % columns) * 185,
                           10.0f + static_cast<float>((i / columns) % 46) * 16);
        scene->addChild(label);
        labels.push_back(label);
    }
    director->replaceScene(scene);
    int serial = 0;
    auto change = [&] {
        ++serial;
        for (size_t i = 0; i < labels.size(); ++i)
            labels[i]->setString(textAt(serial + static_cast<int>(i)));
    };
    auto frame = [&] { director->mainLoop(1.0f / 60); };
    const bench::PairedCosts costs = bench::pairedRun(state, change, frame);
    bench::reportPaired(state, costs, "change", "still");
    state.counters["change_x4"] = perQuarterSize(count, costs.with.cpu / costs.frames);
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
}
BENCHMARK(BM_labels)
    ->Arg(bench::sized(50, 10))
    ->Arg(bench::sized(200, 40))
    ->Arg(bench::sized(800, 160))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
