// What a frame costs the process on the headless context, with the GL
// driver's rasteriser threads on (Mesa llvmpipe: run with LP_NUM_THREADS=2,
// as the game runs here): main-thread CPU (the thread's clock: waiting for
// the driver's threads is not counted) and wall time per frame, and resident
// memory, through the director's frame loop (scheduler, visit, render, swap
// with its wait for the driver), after warm-up. Each case also runs a bare
// program drawing the same scene the way the driver likes best, in
// alternating frames, and prints the ratios: over the bare program
// ("vs_bare", main-thread CPU) and over the size four times smaller
// ("cpu_x4", when that size ran before in the same process). Resident
// memory is the process's: run one case alone (--benchmark_filter) for its
// own figure.
//
// BM_frame/n/wait: a 2D game's scene on a 1500 x 750 frame: n sprites of
// 32 x 32 pixels of one texture that stand still, and n/16 that move every
// frame over 8 textures (a draw each). wait 0 ends each frame by waiting for
// the fence of the frame before (the default), wait 1 by finishing it.
// "first_ms" and "first_cpu_ms" are the mean of the first 30 frames after
// the scene is shown, before the steady ones are timed. The bare program
// uploads every quad in one buffer each frame, draws the still ones with one
// call and each moving one with its texture, and ends its frame as the
// engine does (waits for the fence of its frame before, or finishes it).
//
// BM_spine/n: n animated Spine skeletons in a grid. "anim_ms" is the
// main-thread CPU of advancing and posing them (each node's update, run
// outside the frame), "draw_ms" that of the frame drawing them less an
// empty frame's. The bare program computes the same world vertices with the
// kit's triangle walk, uploads them in one buffer and draws them with one
// call. The skeleton is the kit tests' knight, or the export named by
// DORVANE_SPINE_SKELETON (the .json; the .atlas beside it of the same name,
// skin DORVANE_SPINE_SKIN, animation DORVANE_SPINE_ANIMATION).
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "renderer/FramesInFlight.h"
#include "renderer/Texture2D.h"
#include "SkeletonRenderer.h"
#include "SkeletonTriangles.h"

#include "bare_quads.h"
#include "engine_stage.h"
#include "support/ProcessCost.h"
#include "support/ShortRun.h"

namespace {

using namespace cc;

constexpr int kWidth = 1500;
constexpr int kHeight = 750;
constexpr int kWarmFrames = 30;

Director* stage() { return bench::engineStage("frames bench", kWidth, kHeight); }

void show(Scene* scene)
{
    stage()->replaceScene(scene);
    stage()->mainLoop(1.0f / 60);
}

// A texture of 32 x 32 pixels in a colour from the seed, its corners clear.
Texture2D* tile(uint32_t seed)
{
    std::vector<unsigned char> data;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool corner = (x < 4 || x > 27) && (y < 4 || y > 27);
            data.insert(data.end(), {static_cast<unsigned char>(seed * 53u), static_cast<unsigned char>(seed * 97u),
                                     static_cast<unsigned char>(128 + seed * 29u),
                                     static_cast<unsigned char>(corner ? 0 : 255)});
        }
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888, 32, 32,
                          Size(32, 32));
    texture->autorelease();
    return texture;
}

using bench::Cost;
using bench::measure;

Cost engineFrame()
{
    return measure([] { stage()->mainLoop(1.0f / 60); });
}

// The main-thread CPU of each case and size run so far, for the ratios.
double perQuarterSize(const std::string& key, int size, double cpu)
{
    static std::map<std::pair<std::string, int>, double> seen;
    seen[{key, size}] = cpu;
    const auto quarter = seen.find({key, size / 4});
    return quarter == seen.end() ? 0 : cpu / quarter->second;
}

// The bare side of BM_frame: the still quads with one draw, the moving ones
// each with its own texture.
class BareScene : bench::BareQuads {
public:
    BareScene(const std::vector<Sprite*>& still, const std::vector<Sprite*>& moving, bool finish)
        : BareQuads(still.front()->getBlendFunc(), kWidth, kHeight), _finish(finish), _still(still.size()),
          _stillTexture(still.front()->getTexture()->getName()), _moving(moving)
    {
        for (Sprite* sprite : still)
            addQuad(sprite);
        for (Sprite* sprite : moving) {
            addQuad(sprite);
            _textures.push_back(sprite->getTexture()->getName());
        }
        uploadIndices();
    }

    Cost frame()
    {
        return measure([&] {
            // The moving quads go where their sprites are now.
            for (size_t i = 0; i < _moving.size(); ++i) {
                const Vec2 at = _moving[i]->getPosition();
                V3F_C4B_T2F* quad = &_vertices[(_still + i) * 4];
                const float dx = at.x - (quad[0].vertices.x + quad[3].vertices.x) / 2;
                const float dy = at.y - (quad[0].vertices.y + quad[3].vertices.y) / 2;
                for (int c = 0; c < 4; ++c) {
                    quad[c].vertices.x += dx;
                    quad[c].vertices.y += dy;
                }
            }
            beginFrame(_vertices.size() / 4);
            glBindTexture(GL_TEXTURE_2D, _stillTexture);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_still * 6), GL_UNSIGNED_INT, nullptr);
            for (size_t i = 0; i < _moving.size(); ++i) {
                glBindTexture(GL_TEXTURE_2D, _textures[i]);
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>((_still + i) * 6 * sizeof(GLuint)));
            }
            if (_finish)
                endFrame();
            else
                endFrameQueued();
        });
    }

private:
    bool _finish; // each frame finished, as the engine's is
    size_t _still;
    GLuint _stillTexture;
    std::vector<Sprite*> _moving;
    std::vector<GLuint> _textures;
};

void BM_frame(benchmark::State& state)
{
    stage();
    const int count = static_cast<int>(state.range(0));
    const bool finish = state.range(1) != 0;
    GL::FramesInFlight::getInstance().setWait(finish ? GL::FramesInFlight::Wait::FINISH
                                                     : GL::FramesInFlight::Wait::FENCE);
    Texture2D* stillTexture = tile(1);
    std::vector<Texture2D*> textures;
    for (uint32_t i = 0; i < 8; ++i)
        textures.push_back(tile(10 + i));
    Scene* scene = Scene::create();
    std::vector<Sprite*> still, moving;
    for (int i = 1; i <= count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(stillTexture);
        sprite->setPosition(static_cast<float>(i * 7 % kWidth), static_cast<float>(i * 13 % kHeight));
        scene->addChild(sprite);
        still.push_back(sprite);
    }
    for (int i = 1; i <= count / 16; ++i) {
        Sprite* sprite = Sprite::createWithTexture(textures[static_cast<size_t>(i) % 8]);
        sprite->setPosition(static_cast<float>(i * 7 % kWidth), static_cast<float>(i * 13 % kHeight));
        scene->addChild(sprite);
        moving.push_back(sprite);
    }
    int step = 0;
    auto move = [&] {
        ++step;
        for (size_t i = 0; i < moving.size(); ++i)
            moving[i]->setPosition(static_cast<float>(((i + 1) * 7 + static_cast<size_t>(step) * 3) % kWidth),
                                   static_cast<float>(((i + 1) * 13 + static_cast<size_t>(step)) % kHeight));
    };
    show(scene);
    BareScene bare(still, moving, finish);
    Cost first;
    for (int i = 0; i < kWarmFrames; ++i) {
        move();
        first += engineFrame();
        bare.frame();
    }
    Cost engine, peer;
    for (auto _ : state) {
        move();
        const Cost e = engineFrame();
        state.SetIterationTime(e.wall);
        engine += e;
        peer += bare.frame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ms"] = engine.wall * 1e3 / frames;
    state.counters["cpu_ms"] = engine.cpu * 1e3 / frames;
    state.counters["first_ms"] = first.wall * 1e3 / kWarmFrames;
    state.counters["first_cpu_ms"] = first.cpu * 1e3 / kWarmFrames;
    state.counters["bare_ms"] = peer.wall * 1e3 / frames;
    state.counters["bare_cpu_ms"] = peer.cpu * 1e3 / frames;
    state.counters["vs_bare"] = engine.cpu / peer.cpu;
    state.counters["cpu_x4"] = perQuarterSize(finish ? "finish" : "fence", count, engine.cpu / frames);
    state.counters["rss_mb"] = bench::residentMegabytes();
    show(Scene::create());
    GL::FramesInFlight::getInstance().setWait(GL::FramesInFlight::Wait::FENCE);
}
BENCHMARK(BM_frame)
    ->ArgsProduct({{bench::sized(4000, 100), bench::sized(16000, 400), bench::sized(64000, 1600)}, {0, 1}})
    ->ArgNames({"n", "wait"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The skeleton BM_spine draws.
struct SkeletonFiles {
    std::string json, atlas, skin, animation;
    float scale;
};

SkeletonFiles skeletonFiles()
{
    const char* json = std::getenv("DORVANE_SPINE_SKELETON");
    if (!json || !*json)
        return {DORVANE_SOURCE_DIR "/tests/spine/knight.json", DORVANE_SOURCE_DIR "/tests/spine/knight.atlas", "",
                "swing", 1.5f};
    std::string atlas = json;
    atlas = atlas.substr(0, atlas.rfind('.')) + ".atlas";
    if (const char* named = std::getenv("DORVANE_SPINE_ATLAS"))
        atlas = named;
    const char* skin = std::getenv("DORVANE_SPINE_SKIN");
    const char* animation = std::getenv("DORVANE_SPINE_ANIMATION");
    return {json, atlas, skin ? skin : "", animation ? animation : "walk", 0.2f};
}

// The bare side of BM_spine: the skeletons' triangles in world space, one
// buffer, one draw.
class BareSkeletons : bench::BareQuads {
public:
    BareSkeletons(const std::vector<spine::SkeletonAnimation*>& nodes, GLuint texture)
        : BareQuads(BlendFunc::ALPHA_PREMULTIPLIED, kWidth, kHeight), _nodes(nodes), _texture(texture)
    {
    }

    Cost frame()
    {
        return measure([&] {
            _vertices.clear();
            for (spine::SkeletonAnimation* node : _nodes) {
                const Mat4 toWorld = node->getNodeToWorldTransform();
                _walk.walk(*node->getSkeleton(), [&](int, const spine::Attachment&, const float* points,
                                                     const float* uvs, size_t count) {
                    for (size_t i = 0; i < count; ++i) {
                        V3F_C4B_T2F vertex;
                        vertex.vertices = Vec3(points[i * 2], points[i * 2 + 1], 0);
                        toWorld.transformPoint(&vertex.vertices);
                        vertex.colors = Color4B::WHITE;
                        vertex.texCoords = Tex2F(uvs[i * 2], uvs[i * 2 + 1]);
                        _vertices.push_back(vertex);
                    }
                });
            }
            beginFrameWithVertices(_vertices.size());
            glBindTexture(GL_TEXTURE_2D, _texture);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_vertices.size()));
            endFrameQueued();
        });
    }

private:
    std::vector<spine::SkeletonAnimation*> _nodes;
    GLuint _texture;
    spine::SkeletonTriangles _walk;
};

void BM_spine(benchmark::State& state)
{
    stage();
    const int count = static_cast<int>(state.range(0));
    const SkeletonFiles files = skeletonFiles();
    std::unique_ptr<spine::Atlas> atlas = spine::Atlas::createFromFile(files.atlas);
    if (!atlas || atlas->getPages().empty() || !atlas->getPages().front().texture) {
        state.SkipWithError(("the atlas did not load: " + files.atlas).c_str());
        return;
    }
    show(Scene::create());
    Cost empty;
    for (int i = 0; i < kWarmFrames; ++i)
        empty += engineFrame();
    Scene* scene = Scene::create();
    std::vector<spine::SkeletonAnimation*> nodes;
    const int columns = count < 16 ? count : 16;
    for (int i = 0; i < count; ++i) {
        // Each node reads its own atlas, as a script makes them (its pages
        // come from the texture cache).
        auto* node = spine::SkeletonAnimation::createWithJsonFile(files.json, files.atlas, files.scale);
        if (!node) {
            state.SkipWithError(("the skeleton did not load: " + files.json).c_str());
            return;
        }
        if (!files.skin.empty())
            node->setSkin(files.skin);
        node->setSlotsToSetupPose();
        node->setAnimation(0, files.animation, true);
        node->update(0.1f * static_cast<float>(i % 7)); // out of step with each other
        node->unscheduleUpdate();                       // advanced outside the frame, timed alone
        node->setPosition(kWidth * (0.5f + static_cast<float>(i % columns)) / static_cast<float>(columns),
                          kHeight * (0.1f + 0.12f * static_cast<float>(i / columns % 8)));
        scene->addChild(node);
        nodes.push_back(node);
    }
    show(scene);
    BareSkeletons bare(nodes, atlas->getPages().front().texture->getName());
    auto animate = [&] {
        return measure([&] {
            for (spine::SkeletonAnimation* node : nodes)
                node->update(1.0f / 60);
        });
    };
    for (int i = 0; i < kWarmFrames; ++i) {
        animate();
        engineFrame();
        bare.frame();
    }
    Cost anim, frame, peer;
    for (auto _ : state) {
        anim += animate();
        const Cost f = engineFrame();
        state.SetIterationTime(f.wall);
        frame += f;
        peer += bare.frame();
    }
    const double frames = static_cast<double>(state.iterations());
    const double drawCpu = frame.cpu / frames - empty.cpu / kWarmFrames;
    state.counters["anim_ms"] = anim.cpu * 1e3 / frames;
    state.counters["draw_ms"] = drawCpu * 1e3;
    state.counters["frame_ms"] = frame.wall * 1e3 / frames;
    state.counters["bare_cpu_ms"] = peer.cpu * 1e3 / frames;
    state.counters["vs_bare"] = frame.cpu / peer.cpu;
    state.counters["us_per_skeleton"] = drawCpu * 1e6 / count;
    state.counters["anim_x4"] = perQuarterSize("spine anim", count, anim.cpu / frames);
    state.counters["draw_x4"] = perQuarterSize("spine draw", count, drawCpu);
    state.counters["rss_mb"] = bench::residentMegabytes();
    show(Scene::create());
}
BENCHMARK(BM_spine)
    ->Arg(bench::sized(8, 2))
    ->Arg(bench::sized(32, 8))
    ->Arg(bench::sized(128, 32))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
