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
// four times smaller (when it ran before in the same process).
//
// BM_effects/kind: 200 such labels with an effect (0 none, 1 an outline of
// 2, 2 a glow, 3 a shadow blurred over 2), each given a new text each frame
// beside the same labels still: "change_us" is what a change costs a label
// (the frames' CPU difference over the labels), "vs_plain" that over the
// plain labels' change (kind 0, run before in the same process).
//
// BM_ideographs/n: n labels of ten CJK ideographs (Droid Sans Fallback,
// 48 px), in alternating rounds of frames where every label shows the next
// ten of 5,000 (so the atlas sees the same glyph again every 5,000 / 10n
// frames) and frames where they stand still, after twice round the 5,000.
// "change_cpu_ms" and "still_cpu_ms" a frame; "vs_100" the changing frame's
// CPU over that of 100 labels (when it ran before in the same process).
//
// BM_sizes/n: one short label ("Ag 12") at each of n sizes of one face,
// drawn, beside the process before them: "kb_per_size" the resident memory
// each font size took, "kb_after" a size's share still resident two frames
// after the labels went.
//
// Resident
// memory is the process's: run one size alone (--benchmark_filter) for its
// own figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "renderer/FontFreeType.h"

#include "render/engine_stage.h"
#include "support/EngineVsBare.h"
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

// Shows the labels, then runs frames that give each a new text against
// frames that leave them, and reports both.
bench::PairedCosts changingAgainstStill(benchmark::State& state, Director* director, Scene* scene,
                                        const std::vector<Label*>& labels)
{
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
    return costs;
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
    const bench::PairedCosts costs = changingAgainstStill(state, director, scene, labels);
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

void BM_effects(benchmark::State& state)
{
    static double plainChange = 0;
    const int kind = static_cast<int>(state.range(0));
    const int count = bench::sized(200, 40);
    Director* director = stage();
    Scene* scene = Scene::create();
    std::vector<Label*> labels;
    for (int i = 0; i < count; ++i) {
        Label* label = Label::createWithTTF(textAt(i), FontFreeType::kDefaultFontFile, 14);
        if (kind == 1)
            label->enableOutline(Color4B(255, 255, 255, 255), 2);
        else if (kind == 2)
            label->enableGlow(Color4B(255, 255, 0, 255));
        else if (kind == 3)
            label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 2);
        label->setPosition(95.0f + static_cast<float>(i % 8) * 185, 10.0f + static_cast<float>((i / 8) % 46) * 16);
        scene->addChild(label);
        labels.push_back(label);
    }
    const bench::PairedCosts costs = changingAgainstStill(state, director, scene, labels);
    const double change_us = (costs.with.cpu - costs.without.cpu) * 1e6 / costs.frames / count;
    state.counters["change_us"] = change_us;
    if (kind == 0)
        plainChange = change_us;
    state.counters["vs_plain"] = plainChange > 0 ? change_us / plainChange : 0;
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
}
BENCHMARK(BM_effects)->DenseRange(0, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ideographs(benchmark::State& state)
{
    static const char* const kFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    constexpr int kIdeographs = 5000, kPerLabel = 10;
    static double change100 = 0;
    const int count = static_cast<int>(state.range(0));
    Director* director = stage();
    // Each count its own copy of the font file, so its own atlas.
    const std::string font = "/tmp/dorvane-bench-ideographs-" + std::to_string(count) + ".ttf";
    {
        std::ifstream in(kFont, std::ios::binary);
        std::ofstream out(font, std::ios::binary);
        out << in.rdbuf();
    }
    auto textAt = [](int first) {
        std::string text;
        for (int k = 0; k < kPerLabel; ++k) {
            const unsigned cp = 0x4E00 + static_cast<unsigned>((first + k) % kIdeographs);
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return text;
    };
    Scene* scene = Scene::create();
    std::vector<Label*> labels;
    for (int i = 0; i < count; ++i) {
        Label* label = Label::createWithTTF(textAt(i * kPerLabel), font, 48);
        label->setPosition(260.0f + static_cast<float>(i % 3) * 490, 24.0f + static_cast<float>((i / 3) % 14) * 52);
        scene->addChild(label);
        labels.push_back(label);
    }
    director->replaceScene(scene);
    int shown = count * kPerLabel;
    auto change = [&] {
        for (Label* label : labels) {
            label->setString(textAt(shown));
            shown += kPerLabel;
        }
    };
    auto frame = [&] { director->mainLoop(1.0f / 60); };
    for (int i = 0; i < 2 * kIdeographs / (count * kPerLabel) + 1; ++i) {
        change();
        frame();
    }
    const bench::PairedCosts costs = bench::pairedRun(state, change, frame);
    bench::reportPaired(state, costs, "change", "still");
    const double perFrame = costs.with.cpu / costs.frames;
    if (count == 100)
        change100 = perFrame;
    state.counters["vs_100"] = change100 > 0 ? perFrame / change100 : 0;
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
    std::remove(font.c_str());
}
BENCHMARK(BM_ideographs)->Arg(100)->Arg(bench::sized(400, 200))->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void BM_sizes(benchmark::State& state)
{
    const int sizes = static_cast<int>(state.range(0));
    Director* director = stage();
    director->replaceScene(Scene::create());
    for (int i = 0; i < 3; ++i)
        director->mainLoop(1.0f / 60);
    double perSize = 0, after = 0;
    for (auto _ : state) {
        const double before = bench::residentMegabytes();
        const auto start = bench::Clock::now();
        Scene* scene = Scene::create();
        for (int i = 0; i < sizes; ++i) {
            Label* label = Label::createWithTTF("Ag 12", FontFreeType::kDefaultFontFile, 8.0f + static_cast<float>(i));
            label->setPosition(40.0f + static_cast<float>(i % 20) * 70, 40.0f + static_cast<float>(i / 20 % 10) * 70);
            scene->addChild(label);
        }
        director->replaceScene(scene);
        director->mainLoop(1.0f / 60);
        director->mainLoop(1.0f / 60);
        state.SetIterationTime(bench::secondsSince(start));
        perSize = (bench::residentMegabytes() - before) * 1024 / sizes;
        director->replaceScene(Scene::create());
        for (int i = 0; i < 3; ++i)
            director->mainLoop(1.0f / 60);
        after = (bench::residentMegabytes() - before) * 1024 / sizes;
    }
    state.counters["kb_per_size"] = perSize;
    state.counters["kb_after"] = after;
}
BENCHMARK(BM_sizes)->Arg(bench::sized(200, 40))->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
