// Frame cost of drawing through the director on the headless context.
//
// BM_sprites/N: N sprites of 16 x 16 pixels sharing one texture, scattered
// over a 1024 x 768 view, one frame drawn and finished per iteration. Each
// iteration also draws the same quads with a bare GL program in alternating
// rounds: one buffer holding every quad (uploaded each frame, as a program
// whose sprites move must), one draw call, the same texture, blend function
// and projection, glFinish. Counters: ms per frame of each, "vs_bare" (the
// program's time over the bare one's) and the renderer's draw calls a frame.
//
// BM_moving/N/batched: the same sprites moved every frame (each by its own
// velocity, bouncing at the edges, as a game's update would), loose in the
// scene (batched 0) or the children of one SpriteBatchNode (batched 1),
// against the same bare program, which puts its quads where the sprites now
// are before it uploads them. The moves are made before the clock starts.
//
// BM_mixed_scene: a scene built as games build them, a tile layer under
// runs of sprites from two atlases, two particle systems and labels on top.
//
// BM_draw_after_load/N: what one draw costs after N quads of one texture
// (a pixel each) already in the frame: 1,000 sprites cycling over 8 textures (a draw each)
// drawn after the N, timed as the frame with them less the frame without
// them, per draw ("us_per_draw"). Its peer is the bare program drawing the
// same: every quad uploaded in one buffer, then one draw for the N and one
// draw a texture change for the 1,000, from offsets into it ("bare_us").
// Flat over N when a draw costs only its own vertices.
//
// BM_walk/N: the walk alone over the N sprites of BM_sprites: the scene
// visited into the renderer, the queue dropped and the frame's autorelease
// pool drained, with no GL. Its peer is the least a walk can do: one pass
// over N plain records (transform, model-view, z) multiplying each
// transform by the parent's and queueing a pointer.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Label.h"
#include "2d/ParticleExamples.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "base/Ref.h"
#include "renderer/FontFreeType.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "temp_folder.h"
#include "tilemaps/TMXTiledMap.h"
#include "tmx_fixture.h"

#include "bare_quads.h"
#include "engine_stage.h"
#include "support/EngineVsBare.h"
#include "support/ShortRun.h"

namespace {

using namespace cc;
using Clock = std::chrono::steady_clock;
using bench::BareQuads;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kSide = 16;

Director* stage() { return bench::engineStage("render bench", kWidth, kHeight); }

// A texture of side x side pixels: cells of 16 x 16 in colours from the seed,
// half of the cells' corners transparent.
Texture2D* atlas(int side, uint32_t seed)
{
    std::vector<unsigned char> data;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint32_t cell = seed * 31u + static_cast<uint32_t>(x / 16 + (y / 16) * 7);
            const bool corner = (x % 16 < 3 || x % 16 > 12) && (y % 16 < 3 || y % 16 > 12);
            data.insert(data.end(), {static_cast<unsigned char>(cell * 53u), static_cast<unsigned char>(cell * 97u),
                                     static_cast<unsigned char>(cell * 29u),
                                     static_cast<unsigned char>(corner && cell % 2 ? 0 : 255)});
        }
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888, side, side,
                          Size(static_cast<float>(side), static_cast<float>(side)));
    texture->autorelease();
    return texture;
}

struct Random {
    uint32_t seed;
    float next(float below)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 65536u) / 65536.0f * below;
    }
};

void show(Scene* scene)
{
    stage()->replaceScene(scene);
    stage()->mainLoop(1.0f / 60);
}

struct Frame {
    double seconds;
    size_t drawCalls;
};

Frame engineFrame()
{
    Renderer* renderer = stage()->getRenderer();
    renderer->resetDrawCalls();
    const auto start = Clock::now();
    stage()->mainLoop(1.0f / 60);
    glFinish();
    return {std::chrono::duration<double>(Clock::now() - start).count(), renderer->getDrawCalls()};
}

// The bare program: every quad in one buffer, one draw call a frame.
class Bare : BareQuads {
public:
    Bare(Texture2D* texture, const std::vector<Sprite*>& sprites)
        : BareQuads(sprites.front()->getBlendFunc(), kWidth, kHeight), _texture(texture->getName()),
          _sampler(glGetUniformLocation(_program, "u_texture"))
    {
        for (Sprite* sprite : sprites) {
            addQuad(sprite);
            for (size_t i = _vertices.size() - 4; i < _vertices.size(); ++i)
                _fromCentre.push_back(Vec2(_vertices[i].vertices.x - sprite->getPositionX(),
                                           _vertices[i].vertices.y - sprite->getPositionY()));
        }
        uploadIndices();
    }

    // With `centres` (one per sprite, where each is now), the quads are
    // first put there, as a program whose sprites move must each frame.
    double frame(const std::vector<Vec2>* centres = nullptr)
    {
        const auto start = Clock::now();
        if (centres)
            for (size_t i = 0; i < _vertices.size(); ++i) {
                const Vec2& centre = (*centres)[i / 4];
                _vertices[i].vertices.x = centre.x + _fromCentre[i].x;
                _vertices[i].vertices.y = centre.y + _fromCentre[i].y;
            }
        beginFrame(_vertices.size() / 4);
        glUniform1i(_sampler, 0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_INT, nullptr);
        endFrame();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    GLuint _texture;
    GLint _sampler;
    std::vector<Vec2> _fromCentre; // each corner's offset from its sprite's position
};

// One engine frame timed beside one frame of the bare program, and their
// totals reported as counters.
struct VersusBare {
    double engineSeconds = 0, bareSeconds = 0;
    size_t drawCalls = 0;
    bool warm = false;

    void frame(benchmark::State& state, Bare& bare, const std::vector<Vec2>* centres = nullptr)
    {
        // The first frames of each side build what later frames reuse
        // (shader variants, buffer storage): not part of a frame's cost.
        if (!warm) {
            for (int i = 0; i < 3; ++i) {
                engineFrame();
                bare.frame();
            }
            warm = true;
        }
        const Frame frame = engineFrame();
        state.SetIterationTime(frame.seconds);
        engineSeconds += frame.seconds;
        drawCalls = frame.drawCalls;
        bareSeconds += bare.frame(centres);
    }

    void report(benchmark::State& state) const
    {
        const double rounds = static_cast<double>(state.iterations());
        state.counters["ms"] = engineSeconds * 1e3 / rounds;
        state.counters["bare_ms"] = bareSeconds * 1e3 / rounds;
        state.counters["vs_bare"] = engineSeconds / bareSeconds;
        state.counters["draws"] = static_cast<double>(drawCalls);
    }
};

void BM_sprites(benchmark::State& state)
{
    stage();
    const int count = static_cast<int>(state.range(0));
    Texture2D* texture = atlas(16, 1);
    Scene* scene = Scene::create();
    std::vector<Sprite*> sprites;
    Random random{42};
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, kSide, kSide));
        sprite->setPosition(kSide / 2 + random.next(kWidth - kSide), kSide / 2 + random.next(kHeight - kSide));
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    show(scene);
    Bare bare(texture, sprites);
    VersusBare versus;
    for (auto _ : state) {
        versus.frame(state, bare);
    }
    versus.report(state);
    show(Scene::create());
}
BENCHMARK(BM_sprites)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_moving(benchmark::State& state)
{
    stage();
    const int count = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    Texture2D* texture = atlas(16, 1);
    Scene* scene = Scene::create();
    Node* parent = scene;
    if (batched) {
        parent = SpriteBatchNode::createWithTexture(texture, count);
        scene->addChild(parent);
    }
    struct Mover {
        Sprite* sprite;
        float x, y, vx, vy;
    };
    std::vector<Mover> movers;
    std::vector<Sprite*> sprites;
    Random random{42};
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, kSide, kSide));
        const float x = kSide / 2 + random.next(kWidth - kSide), y = kSide / 2 + random.next(kHeight - kSide);
        sprite->setPosition(x, y);
        parent->addChild(sprite);
        movers.push_back({sprite, x, y, random.next(2) - 1, random.next(2) - 1});
        sprites.push_back(sprite);
    }
    show(scene);
    Bare bare(texture, sprites);
    VersusBare versus;
    std::vector<Vec2> centres(movers.size()); // where the bare program draws them
    for (auto _ : state) {
        for (size_t i = 0; i < movers.size(); ++i) {
            Mover& m = movers[i];
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < kSide / 2 || m.x > kWidth - kSide / 2)
                m.vx = -m.vx;
            if (m.y < kSide / 2 || m.y > kHeight - kSide / 2)
                m.vy = -m.vy;
            m.sprite->setPosition(m.x, m.y);
            centres[i] = Vec2(m.x, m.y);
        }
        versus.frame(state, bare, &centres);
    }
    versus.report(state);
    show(Scene::create());
}
BENCHMARK(BM_moving)
    ->ArgsProduct({{bench::sized(1000, 100), bench::sized(10000, 200), bench::sized(50000, 300)}, {0, 1}})
    ->ArgNames({"n", "batched"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The bare side of BM_draw_after_load: the load's quads in one draw, then
// each cycling quad in a draw of its own texture.
class BareCycling : BareQuads {
public:
    BareCycling(const std::vector<Sprite*>& load, const std::vector<Sprite*>& cycling)
        : BareQuads(load.front()->getBlendFunc(), kWidth, kHeight), _cycling(cycling.size()), _loadQuads(load.size()),
          _loadTexture(load.front()->getTexture()->getName())
    {
        for (Sprite* sprite : load)
            addQuad(sprite);
        for (Sprite* sprite : cycling) {
            addQuad(sprite);
            _textures.push_back(sprite->getTexture()->getName());
        }
        uploadIndices();
    }

    double frame(bool withCycling)
    {
        const auto start = Clock::now();
        beginFrame(_loadQuads + (withCycling ? _cycling : 0));
        glBindTexture(GL_TEXTURE_2D, _loadTexture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_loadQuads * 6), GL_UNSIGNED_INT, nullptr);
        for (size_t i = 0; withCycling && i < _cycling; ++i) {
            glBindTexture(GL_TEXTURE_2D, _textures[i]);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>((_loadQuads + i) * 6 * sizeof(GLuint)));
        }
        endFrame();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    size_t _cycling, _loadQuads;
    GLuint _loadTexture;
    std::vector<GLuint> _textures;
};

void BM_draw_after_load(benchmark::State& state)
{
    stage();
    const int loadCount = static_cast<int>(state.range(0));
    const int cyclingCount = bench::sized(1000, 50);
    Texture2D* loadTexture = atlas(16, 1);
    std::vector<Texture2D*> textures;
    for (uint32_t i = 0; i < 8; ++i)
        textures.push_back(atlas(16, 10 + i));
    Scene* scene = Scene::create();
    std::vector<Sprite*> load, cycling;
    Random random{42};
    for (int i = 0; i < loadCount; ++i) {
        Sprite* sprite = Sprite::createWithTexture(loadTexture, Rect(0, 0, kSide, kSide));
        sprite->setScale(1 / kSide); // a pixel each: the load is vertices, not fill
        sprite->setPosition(random.next(kWidth), random.next(kHeight));
        scene->addChild(sprite);
        load.push_back(sprite);
    }
    Node* front = Node::create();
    scene->addChild(front);
    for (int i = 0; i < cyclingCount; ++i) {
        Sprite* sprite = Sprite::createWithTexture(textures[static_cast<size_t>(i) % 8], Rect(0, 0, kSide, kSide));
        sprite->setPosition(kSide / 2 + random.next(kWidth - kSide), kSide / 2 + random.next(kHeight - kSide));
        front->addChild(sprite);
        cycling.push_back(sprite);
    }
    show(scene);
    BareCycling bare(load, cycling);
    for (int i = 0; i < 3; ++i) { // warm both sides
        engineFrame();
        bare.frame(true);
    }
    double engineWith = 0, engineWithout = 0, bareWith = 0, bareWithout = 0;
    size_t draws = 0;
    for (auto _ : state) {
        front->setVisible(false);
        const Frame without = engineFrame();
        front->setVisible(true);
        const Frame with = engineFrame();
        state.SetIterationTime(with.seconds);
        engineWith += with.seconds;
        engineWithout += without.seconds;
        draws = with.drawCalls - without.drawCalls;
        bareWithout += bare.frame(false);
        bareWith += bare.frame(true);
    }
    const double perDraw = 1e6 / static_cast<double>(state.iterations()) / cyclingCount;
    state.counters["us_per_draw"] = (engineWith - engineWithout) * perDraw;
    state.counters["bare_us"] = (bareWith - bareWithout) * perDraw;
    state.counters["vs_bare"] = (engineWith - engineWithout) / (bareWith - bareWithout);
    state.counters["draws"] = static_cast<double>(draws);
    show(Scene::create());
}
BENCHMARK(BM_draw_after_load)
    ->Arg(bench::sized(1000, 100))
    ->Arg(bench::sized(4000, 400))
    ->Arg(bench::sized(16000, 1600))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct WalkRecord {
    Mat4 transform;
    Mat4 modelView;
    float globalZ = 0;
};

void BM_walk(benchmark::State& state)
{
    stage();
    const int count = static_cast<int>(state.range(0));
    Texture2D* texture = atlas(16, 1);
    Scene* scene = Scene::create();
    std::vector<WalkRecord> records(static_cast<size_t>(count));
    Random random{42};
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, kSide, kSide));
        sprite->setPosition(kSide / 2 + random.next(kWidth - kSide), kSide / 2 + random.next(kHeight - kSide));
        scene->addChild(sprite);
        records[static_cast<size_t>(i)].transform = sprite->getNodeToParentTransform();
    }
    show(scene);
    Renderer* renderer = stage()->getRenderer();
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    const Mat4 eye = Mat4::IDENTITY;
    std::vector<const WalkRecord*> queue;
    queue.reserve(records.size());
    bench::engineVsBare(
        state,
        [&] {
            const auto start = Clock::now();
            scene->visit(renderer, eye, 0);
            renderer->clean();
            pool->clear();
            return bench::secondsSince(start);
        },
        [&] {
            const auto start = Clock::now();
            for (WalkRecord& record : records) {
                record.modelView = eye * record.transform;
                queue.push_back(&record);
            }
            benchmark::DoNotOptimize(queue.data());
            benchmark::ClobberMemory();
            queue.clear();
            return bench::secondsSince(start);
        });
    state.counters["ns_per_node"] = state.counters["engine_ms"] * 1e6 / count;
    show(Scene::create());
}
BENCHMARK(BM_walk)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Tiles of 16 x 8 covering the view, four kinds.
Node* tileLayer(const TempFolder& folder)
{
    tmx_fixture::writeTileImage(folder.file("tiles.png"));
    const int wide = kWidth / 16, high = kHeight / 8;
    std::vector<uint32_t> gids(static_cast<size_t>(wide * high));
    for (size_t i = 0; i < gids.size(); ++i)
        gids[i] = static_cast<uint32_t>(1 + i % 4);
    const std::string body = tmx_fixture::tileset(1, "tiles.png") + "<layer name=\"ground\" width=\"" +
                             std::to_string(wide) + "\" height=\"" + std::to_string(high) + "\">" +
                             tmx_fixture::data(gids, "csv") + "</layer>";
    return TMXTiledMap::createWithXML(tmx_fixture::map("orthogonal", wide, high, body), folder.path());
}

void BM_mixed_scene(benchmark::State& state)
{
    stage();
    TempFolder folder;
    Scene* scene = Scene::create();
    Node* tiles = tileLayer(folder);
    if (!tiles) {
        state.SkipWithError("the tile map did not load");
        return;
    }
    scene->addChild(tiles, -1);
    // Eight runs of 250 sprites, atlases alternating, frames of 16 x 16.
    Texture2D* atlases[2] = {atlas(64, 2), atlas(64, 3)};
    Random random{7};
    for (int run = 0; run < 8; ++run)
        for (int i = 0; i < 250; ++i) {
            const Rect frame(16 * static_cast<float>(i % 4), 16 * static_cast<float>(i / 4 % 4), kSide, kSide);
            Sprite* sprite = Sprite::createWithTexture(atlases[run % 2], frame);
            sprite->setPosition(random.next(kWidth), random.next(kHeight));
            scene->addChild(sprite);
        }
    for (int i = 0; i < 2; ++i) {
        ParticleSystemQuad* system = i ? static_cast<ParticleSystemQuad*>(ParticleGalaxy::createWithTotalParticles(300))
                                       : static_cast<ParticleSystemQuad*>(ParticleFire::createWithTotalParticles(300));
        system->setTextureWithRect(atlases[0], Rect(0, 0, 16, 16));
        system->setPosition(kWidth * (0.3f + 0.4f * static_cast<float>(i)), kHeight / 2.0f);
        scene->addChild(system);
    }
    for (int i = 0; i < 4; ++i) {
        Label* label = Label::createWithTTF("Score " + std::to_string(1000 * i + 250), FontFreeType::kDefaultFontFile, 20);
        label->setPosition(120 + 250 * static_cast<float>(i), kHeight - 30.0f);
        scene->addChild(label, 10);
    }
    show(scene);
    for (int i = 0; i < 120; ++i) // the particle systems fill up
        stage()->mainLoop(1.0f / 60);
    size_t drawCalls = 0;
    for (auto _ : state) {
        const Frame frame = engineFrame();
        state.SetIterationTime(frame.seconds);
        drawCalls = frame.drawCalls;
    }
    state.counters["draws"] = static_cast<double>(drawCalls);
    show(Scene::create());
}
BENCHMARK(BM_mixed_scene)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
