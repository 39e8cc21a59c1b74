// Loading a 256 x 256 map of four zlib layers into a tiled map node, against
// its peer: the XML parse of the same text plus the base64 decoding and
// inflation of each layer, with nothing built from them. BM_LoadVsParse runs
// both in alternating rounds and reports the ratio. BM_TileSpriteWalk finds
// and changes every tile's sprite at three layer sizes, against a bare hash
// map walk. All run under the program's heap policy (base/HeapPolicy.h).
#include <benchmark/benchmark.h>
#include <tinyxml2.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "2d/Sprite.h"
#include "base/Base64.h"
#include "base/HeapPolicy.h"
#include "base/Ref.h"
#include "support/ShortRun.h"
#include "temp_folder.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"
#include "tmx_fixture.h"

namespace {

constexpr int kSide = 256;
constexpr int kLayers = 4;

struct Fixture {
    Fixture()
    {
        cc::keepFreedHeap(); // as the program runs
        tmx_fixture::writeTileImage(folder.file("tiles.png"));
        std::string body = tmx_fixture::tileset(1, "tiles.png");
        uint32_t seed = 7;
        for (int layer = 0; layer < kLayers; ++layer) {
            std::vector<uint32_t> gids(kSide * kSide);
            for (uint32_t& gid : gids) {
                seed = seed * 1103515245u + 12345u;
                gid = (seed >> 16) % 5; // 0 (empty) to 4
            }
            body += "<layer name=\"l" + std::to_string(layer) + "\">" + tmx_fixture::data(gids, "zlib") + "</layer>";
        }
        text = tmx_fixture::map("orthogonal", kSide, kSide, body);
    }
    TempFolder folder;
    std::string text;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

bool loadMap(const Fixture& f)
{
    cc::TMXTiledMap* map = cc::TMXTiledMap::createWithXML(f.text, f.folder.path());
    const bool loaded = map && map->getLayerNum() == kLayers;
    benchmark::DoNotOptimize(map);
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    return loaded;
}

void BM_LoadTiledMap(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        if (!loadMap(f))
            state.SkipWithError("the map did not load");
}
BENCHMARK(BM_LoadTiledMap)->Unit(benchmark::kMillisecond);

// Peer: tinyxml2's parse, then each layer's text decoded and inflated.
bool parseAndInflate(const Fixture& f, std::vector<unsigned char>& decoded, std::vector<unsigned char>& tiles)
{
    tinyxml2::XMLDocument document;
    document.Parse(f.text.data(), f.text.size());
    int layers = 0;
    for (auto* layer = document.RootElement()->FirstChildElement("layer"); layer;
         layer = layer->NextSiblingElement("layer")) {
        const char* text = layer->FirstChildElement("data")->GetText();
        cc::base64Decode(text, std::strlen(text), &decoded, std::strlen(text));
        uLongf size = uLongf(tiles.size());
        layers += uncompress(tiles.data(), &size, decoded.data(), uLong(decoded.size())) == Z_OK;
    }
    benchmark::DoNotOptimize(tiles.data());
    return layers == kLayers;
}

void BM_ParseAndInflate(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<unsigned char> decoded;
    std::vector<unsigned char> tiles(size_t(kSide) * kSide * 4);
    for (auto _ : state)
        if (!parseAndInflate(f, decoded, tiles))
            state.SkipWithError("the peer did not inflate");
}
BENCHMARK(BM_ParseAndInflate)->Unit(benchmark::kMillisecond);

// Both in alternating rounds: "vs_parse" is the load's time over its peer's.
void BM_LoadVsParse(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<unsigned char> decoded;
    std::vector<unsigned char> tiles(size_t(kSide) * kSide * 4);
    using Clock = std::chrono::steady_clock;
    Clock::duration loadTime{}, parseTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        const bool loaded = loadMap(f);
        auto t1 = Clock::now();
        const bool parsed = parseAndInflate(f, decoded, tiles);
        auto t2 = Clock::now();
        if (!loaded || !parsed)
            state.SkipWithError("the map or its peer did not load");
        loadTime += t1 - t0;
        parseTime += t2 - t1;
    }
    state.counters["vs_parse"] =
        std::chrono::duration<double>(loadTime).count() / std::chrono::duration<double>(parseTime).count();
}
BENCHMARK(BM_LoadVsParse)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A square layer of side tiles, every tile with its sprite made.
struct SpriteLayer {
    explicit SpriteLayer(int side) : side(side)
    {
        Fixture& f = fixture();
        const std::vector<uint32_t> gids(size_t(side) * size_t(side), 1);
        const std::string text = tmx_fixture::map(
            "orthogonal", side, side,
            tmx_fixture::tileset(1, "tiles.png") + "<layer name=\"l\">" + tmx_fixture::data(gids, "zlib") + "</layer>");
        map = cc::TMXTiledMap::createWithXML(text, f.folder.path());
        layer = map ? map->getLayer("l") : nullptr;
        if (!layer)
            return;
        map->retain();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                layer->getTileAt(cc::Vec2(float(x), float(y)));
    }
    ~SpriteLayer()
    {
        if (layer)
            map->release();
    }
    int side;
    cc::TMXTiledMap* map = nullptr;
    cc::TMXLayer* layer = nullptr;
};

// Per tile: its sprite found and its gid changed, walking the whole layer,
// at sides 32, 64 and 128 (1, 4 and 16 times the tiles). The time per tile
// stays flat when sprites are found by position.
void BM_TileSpriteWalk(benchmark::State& state)
{
    SpriteLayer l(int(state.range(0)));
    if (!l.layer) {
        state.SkipWithError("the map did not load");
        return;
    }
    uint32_t gid = 1;
    for (auto _ : state) {
        gid = gid == 1 ? 2 : 1;
        for (int y = 0; y < l.side; ++y)
            for (int x = 0; x < l.side; ++x) {
                const cc::Vec2 at(static_cast<float>(x), static_cast<float>(y));
                benchmark::DoNotOptimize(l.layer->getTileAt(at));
                l.layer->setTileGID(gid, at);
            }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * l.side * l.side);
}
BENCHMARK(BM_TileSpriteWalk)->Arg(bench::sized(32, 4))->Arg(bench::sized(64, 8))->Arg(bench::sized(128, 16))->Unit(benchmark::kMicrosecond);

// Peer: the lookups alone, over a bare hash map from tile index to sprite
// (the walk also places each sprite for its new gid).
void BM_TileSpriteWalkPeer(benchmark::State& state)
{
    SpriteLayer l(int(state.range(0)));
    if (!l.layer) {
        state.SkipWithError("the map did not load");
        return;
    }
    std::unordered_map<size_t, cc::Sprite*> sprites;
    for (int i = 0; i < l.side * l.side; ++i)
        sprites[size_t(i)] = l.layer->getTileAt(cc::Vec2(float(i % l.side), float(i / l.side)));
    for (auto _ : state)
        for (int i = 0; i < l.side * l.side; ++i)
            benchmark::DoNotOptimize(sprites.find(size_t(i))->second);
    state.SetItemsProcessed(int64_t(state.iterations()) * l.side * l.side);
}
BENCHMARK(BM_TileSpriteWalkPeer)->Arg(bench::sized(32, 4))->Arg(bench::sized(64, 8))->Arg(bench::sized(128, 16))->Unit(benchmark::kMicrosecond);

} // namespace
