// What ten font files whose labels change cost the process on the headless
// context (run with LP_NUM_THREADS=2, as the game runs here), after warm-up.
//
// BM_tenFonts/size: ten copies of a CJK font (Droid Sans Fallback, 4 MB),
// four labels each, every label shown the next ten of 1,600 ideographs of
// that size each frame. After once round the 1,600 (warm-up), frames go on
// round them: "frame_wall_ms" and "frame_cpu_ms" are the main thread's wall
// and CPU time a frame, "kept_mb" the resident memory the fonts and labels
// keep (the heap's free pages handed back first), "peak_mb" the resident
// peak's growth over the run, "files_mb" the font files' bytes.
// BM_bareFreeType/size: the peer, FreeType alone rendering the same new
// glyphs a frame (40 a file) from the same ten files held in memory:
// "frame_cpu_ms", and "kept_mb" with each file's face and bytes.
//
// Run each size alone (--benchmark_filter) for its own memory figures.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Label.h"
#include "2d/Scene.h"

#include "heap_state.h"
#include "render/engine_stage.h"
#include "support/ProcessCost.h"
#include "support/ShortRun.h"

namespace {

using namespace cc;

constexpr int kFiles = 10, kLabels = 4, kPerLabel = 10, kGlyphs = 1600;
const char* const kFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::string ideographs(int first)
{
    std::string text;
    for (int k = 0; k < kPerLabel; ++k) {
        const unsigned cp = 0x4E00 + static_cast<unsigned>((first + k) % kGlyphs);
        text += static_cast<char>(0xE0 | (cp >> 12));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return text;
}

// The ten copies, made once a process.
const std::vector<std::string>& fontFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> made;
        for (int f = 0; f < kFiles; ++f) {
            made.push_back("/tmp/dorvane-bench-font-files-" + std::to_string(f) + ".ttf");
            std::filesystem::copy_file(kFont, made.back(), std::filesystem::copy_options::overwrite_existing);
        }
        return made;
    }();
    return files;
}

double keptMegabytes()
{
    giveFreePagesBackNow();
    return bench::residentMegabytes();
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_tenFonts(benchmark::State& state)
{
    const float size = static_cast<float>(state.range(0));
    Director* director = bench::engineStage("font files bench", 1024, 768);
    const std::vector<std::string>& files = fontFiles();
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
    director->mainLoop(1.0f / 60);
    const double before = keptMegabytes();
    Scene* scene = Scene::create();
    std::vector<Label*> labels;
    for (int f = 0; f < kFiles; ++f)
        for (int k = 0; k < kLabels; ++k) {
            Label* label = Label::createWithTTF(ideographs(k * kPerLabel), files[static_cast<size_t>(f)], size);
            label->setScale(0.25f);
            label->setPosition(60.0f + static_cast<float>(k) * 240, 30.0f + static_cast<float>(f) * 70);
            scene->addChild(label);
            labels.push_back(label);
        }
    director->replaceScene(scene);
    int shown = kLabels * kPerLabel;
    auto frame = [&] {
        for (size_t i = 0; i < labels.size(); ++i)
            labels[i]->setString(ideographs(shown + static_cast<int>(i % kLabels) * kPerLabel));
        shown += kLabels * kPerLabel;
        director->mainLoop(1.0f / 60);
    };
    const int round = kGlyphs / (kLabels * kPerLabel);
    for (int f = 0; f < bench::sized(round, 4); ++f)
        frame();
    resetPeak();
    const double startPeak = bench::residentMegabytes();
    bench::Cost cost;
    int frames = 0;
    for (auto _ : state) {
        cost += bench::measure(frame);
        ++frames;
    }
    state.counters["frame_wall_ms"] = cost.wall * 1e3 / frames;
    state.counters["frame_cpu_ms"] = cost.cpu * 1e3 / frames;
    state.counters["peak_mb"] = bench::statusMegabytes("VmHWM") - startPeak;
    state.counters["kept_mb"] = keptMegabytes() - before;
    state.counters["files_mb"] = kFiles * static_cast<double>(std::filesystem::file_size(kFont)) / (1 << 20);
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
    director->mainLoop(1.0f / 60);
}
BENCHMARK(BM_tenFonts)->Arg(24)->Arg(48)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(bench::sized(200, 3));

void BM_bareFreeType(benchmark::State& state)
{
    const unsigned size = static_cast<unsigned>(state.range(0));
    const double before = keptMegabytes();
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    std::vector<std::vector<FT_Byte>> bytes;
    std::vector<FT_Face> faces;
    for (const std::string& file : fontFiles()) {
        std::ifstream in(file, std::ios::binary);
        bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FT_Face face = nullptr;
        FT_New_Memory_Face(library, bytes.back().data(), static_cast<FT_Long>(bytes.back().size()), 0, &face);
        FT_Set_Pixel_Sizes(face, 0, size);
        faces.push_back(face);
    }
    int shown = 0;
    bench::Cost cost;
    int frames = 0;
    for (auto _ : state) {
        cost += bench::measure([&] {
            for (FT_Face face : faces)
                for (int k = 0; k < kLabels * kPerLabel; ++k) {
                    FT_Load_Char(face, 0x4E00 + static_cast<unsigned>((shown + k) % kGlyphs), FT_LOAD_RENDER);
                    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
                }
            shown += kLabels * kPerLabel;
        });
        ++frames;
    }
    state.counters["frame_cpu_ms"] = cost.cpu * 1e3 / frames;
    state.counters["kept_mb"] = keptMegabytes() - before;
    for (FT_Face face : faces)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_bareFreeType)->Arg(24)->Arg(48)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(bench::sized(200, 3));

} // namespace
