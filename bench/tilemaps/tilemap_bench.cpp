// Loading a 256 x 256 map of four zlib layers into a tiled map node, against
// its peer: the XML parse of the same text plus the base64 decoding and
// inflation of each layer, with nothing built from them. BM_LoadVsParse runs
// both in alternating rounds and reports the ratio. All run under the
// program's heap policy (base/HeapPolicy.h).
#include <benchmark/benchmark.h>
#include <tinyxml2.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Base64.h"
#include "base/HeapPolicy.h"
#include "base/Ref.h"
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
