// What a render texture redrawn every frame costs on the headless context
// (run with LP_NUM_THREADS=2, as the game runs here), through the director's
// frame loop after warm-up: main-thread CPU (the thread's clock) and wall
// time per frame, and resident memory.
//
// BM_render_texture/side/clear: a render texture of side x side pixels shown
// in the middle of a 1500 x 750 frame, in alternating rounds of frames where
// one 32 x 32 sprite is drawn into it (begin, or beginWithClear when clear
// is 1; the sprite's visit; end), at a new place each frame, and frames
// where it is left alone. "drawn_cpu_ms" and "alone_cpu_ms" are the
// main-thread CPU per frame of each, "vs_alone" their ratio (the peer: the
// same texture left alone), "drawn_x4" the drawn frame's CPU over that of
// the side half as long (a quarter of the area; when it ran before in the
// same process). Resident memory is the process's: run one case alone
// (--benchmark_filter) for its own figure.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "2d/Director.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"

#include "engine_stage.h"
#include "support/PairedFrames.h"
#include "support/ProcessCost.h"
#include "support/ShortRun.h"

namespace {

using namespace cc;

constexpr int kWidth = 1500;
constexpr int kHeight = 750;

Director* stage() { return bench::engineStage("render texture bench", kWidth, kHeight); }

double perHalfSide(bool clear, int side, double cpu)
{
    static std::map<std::pair<bool, int>, double> seen;
    seen[{clear, side}] = cpu;
    const auto half = seen.find({clear, side / 2});
    return half == seen.end() ? 0 : cpu / half->second;
}

// A 32 x 32 opaque orange square.
Sprite* square()
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 32 * 32; ++i)
        pixels.insert(pixels.end(), {255, 160, 0, 255});
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, 32,
                          32, Size(32, 32));
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    return sprite;
}

void BM_render_texture(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const bool clear = state.range(1) != 0;
    Director* director = stage();
    Scene* scene = Scene::create();
    RenderTexture* target = RenderTexture::create(side, side);
    target->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(target);
    Sprite* brush = square();
    brush->retain();
    director->replaceScene(scene);
    int serial = 0;
    auto draw = [&] {
        ++serial;
        brush->setPosition(static_cast<float>((serial * 37) % side), static_cast<float>((serial * 53) % side));
        if (clear)
            target->beginWithClear(0.1f, 0.2f, 0.3f, 1.0f);
        else
            target->begin();
        brush->visit();
        target->end();
    };
    auto frame = [&] { director->mainLoop(1.0f / 60); };
    const bench::PairedCosts costs = bench::pairedRun(state, draw, frame);
    bench::reportPaired(state, costs, "drawn", "alone");
    state.counters["drawn_x4"] = perHalfSide(clear, side, costs.with.cpu / costs.frames);
    brush->release();
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
}
BENCHMARK(BM_render_texture)
    ->ArgsProduct({{bench::sized(256, 64), bench::sized(512, 128), bench::sized(1024, 256)}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// BM_render_texture_churn/side: a render texture of side x side made, drawn
// into (one 32 x 32 sprite over a clear), shown for a frame and dropped,
// every frame, beside the same frames without it: "churn_cpu_ms" and
// "churn_ms" the main-thread CPU and wall time a frame with it, "vs_alone"
// the CPU ratio, "vs_255" the churn's CPU over that of side 255 (when it ran
// before in the same process). 256 is the first side whose release asks for
// the freed heap to be given back (base/HeapPolicy.h).
void BM_render_texture_churn(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    Director* director = stage();
    Scene* scene = Scene::create();
    Sprite* brush = square();
    brush->retain();
    director->replaceScene(scene);
    int serial = 0;
    auto churn = [&] {
        ++serial;
        RenderTexture* target = RenderTexture::create(side, side);
        target->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        scene->addChild(target);
        brush->setPosition(static_cast<float>((serial * 37) % side), static_cast<float>((serial * 53) % side));
        target->beginWithClear(0.1f, 0.2f, 0.3f, 1.0f);
        brush->visit();
        target->end();
    };
    auto frame = [&] {
        director->mainLoop(1.0f / 60);
        scene->removeAllChildren();
    };
    const bench::PairedCosts costs = bench::pairedRun(state, churn, frame);
    bench::reportPaired(state, costs, "churn", "alone");
    static double churn255 = 0;
    const double perFrame = costs.with.cpu / costs.frames;
    if (side == 255)
        churn255 = perFrame;
    state.counters["vs_255"] = churn255 > 0 ? perFrame / churn255 : 0;
    brush->release();
    director->replaceScene(Scene::create());
    director->mainLoop(1.0f / 60);
}
BENCHMARK(BM_render_texture_churn)
    ->Arg(255)
    ->Arg(256)
    ->Arg(bench::sized(1024, 512))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// BM_render_texture_save/side: saveToFile of a side x side render texture
// holding a frame's worth of drawing (400 squares over a clear colour), after
// one warm-up save: "save_cpu_ms" the main-thread CPU of the call (best of
// the rounds), "bare_png_cpu_ms" libpng's simplified writer at its default
// settings writing the same pixels, already in memory, to a file, and
// "kept_mb" the resident memory the saves left behind.
void BM_render_texture_save(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    Director* director = stage();
    RenderTexture* target = RenderTexture::create(side, side);
    target->retain();
    Sprite* brush = square();
    brush->retain();
    target->beginWithClear(0.1f, 0.2f, 0.3f, 1.0f);
    for (int i = 0; i < 400; ++i) {
        brush->setPosition(static_cast<float>((i * 377) % side), static_cast<float>((i * 733) % side));
        brush->setColor(Color3B(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), 128));
        brush->visit();
    }
    target->end();
    director->mainLoop(1.0f / 60);
    const std::string path = "/tmp/dorvane-bench-save-" + std::to_string(side) + ".png";
    const std::string barePath = "/tmp/dorvane-bench-bare-" + std::to_string(side) + ".png";
    target->saveToFile(path);
    const std::vector<unsigned char> pixels = target->getPixels();
    const double before = bench::residentMegabytes();
    double save = 1e9, bare = 1e9;
    const int rounds = bench::sized(5, 1);
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            save = std::min(save, bench::measure([&] { target->saveToFile(path); }).cpu);
            bare = std::min(bare, bench::measure([&] {
                       png_image image{};
                       image.version = PNG_IMAGE_VERSION;
                       image.width = static_cast<png_uint_32>(side);
                       image.height = static_cast<png_uint_32>(side);
                       image.format = PNG_FORMAT_RGBA;
                       png_image_write_to_file(&image, barePath.c_str(), 0, pixels.data(), 0, nullptr);
                       png_image_free(&image);
                   }).cpu);
        }
        state.SetIterationTime(save);
    }
    state.counters["save_cpu_ms"] = save * 1e3;
    state.counters["bare_png_cpu_ms"] = bare * 1e3;
    state.counters["kept_mb"] = bench::residentMegabytes() - before;
    std::remove(path.c_str());
    std::remove(barePath.c_str());
    brush->release();
    target->release();
}
BENCHMARK(BM_render_texture_save)
    ->Arg(bench::sized(2048, 256))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
