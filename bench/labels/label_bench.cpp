// Laying out and measuring a 1,000-character TrueType label (wrapped at 400
// px), the first time (no glyph loaded yet), again with the glyphs loaded,
// and measured again unchanged; the peer is a bare FreeType loop with the
// glyph cache the font keeps: each of the text's distinct characters loaded
// once, the advances of all 1,000 summed from the cache.
// LabelFirstLayoutVsFreeType times both in alternating rounds and reports
// "vs_bare". Then the outline (4 px) and
// glow (6 px) masks grown from that label's rendered text, made once per
// change of text or effect; their peer is a bare FreeType loop rendering the
// same characters' bitmaps. Last, reading a text bitmap-font file of 100,
// 1,000 and 10,000 characters (a Latin font to a CJK one) beside reading the
// same file's bytes with stdio, its time per character ("ns_per_char")
// and the resident memory after ("rss_mb").
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"
#include "support/EngineVsBare.h"
#include "support/ProcessCost.h"
#include "temp_folder.h"

namespace {

const float kSize = 18.0f;

const std::string& text()
{
    static const std::string t = [] {
        std::string s;
        while (s.size() < 1000)
            s += "The quick brown fox jumps over the lazy dog, 0123456789. ";
        return s.substr(0, 1000);
    }();
    return t;
}

cc::FontFreeType* font() { return cc::FontFreeType::shared(cc::FontFreeType::kDefaultFontFile, kSize); }

cc::Label* newLabel()
{
    auto* label = new cc::Label();
    label->initWithTTF(text(), cc::FontFreeType::kDefaultFontFile, kSize, cc::Size(400, 0));
    return label;
}

void LabelFirstLayout(benchmark::State& state)
{
    for (auto _ : state) {
        font()->clearGlyphCache();
        cc::Label* label = newLabel();
        benchmark::DoNotOptimize(label->getContentSize().height);
        label->release();
    }
}
BENCHMARK(LabelFirstLayout);

void LabelLayoutWithLoadedGlyphs(benchmark::State& state)
{
    cc::Label* label = newLabel();
    for (auto _ : state) {
        label->requestSystemFontRefresh();
        benchmark::DoNotOptimize(label->getContentSize().height);
    }
    label->release();
}
BENCHMARK(LabelLayoutWithLoadedGlyphs);

void LabelMeasureUnchanged(benchmark::State& state)
{
    cc::Label* label = newLabel();
    for (auto _ : state)
        benchmark::DoNotOptimize(label->getContentSize().height);
    label->release();
}
BENCHMARK(LabelMeasureUnchanged);

// A face of the label's font at the label's size, opened with bare FreeType.
struct BareFace {
    BareFace()
    {
        if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, cc::FontFreeType::kDefaultFontFile, 0, &face) == 0)
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kSize));
    }
    ~BareFace()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The first layout's work in bare FreeType: an empty glyph cache of the kind
// the font keeps (code point -> advance), each distinct character loaded
// once, the advances of every character summed from it.
long cachedAdvances(FT_Face face, const std::vector<unsigned long>& cps, std::unordered_map<unsigned long, long>& cache)
{
    cache.clear();
    long width = 0;
    for (unsigned long cp : cps) {
        auto found = cache.find(cp);
        if (found == cache.end()) {
            const long advance = FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0 ? face->glyph->advance.x : 0;
            found = cache.emplace(cp, advance).first;
        }
        width += found->second;
    }
    return width;
}

void FreeTypeCachedLoop(benchmark::State& state)
{
    BareFace bare;
    if (!bare.face) {
        state.SkipWithError("no font");
        return;
    }
    const std::vector<unsigned long> cps = cc::FontFreeType::codePoints(text());
    std::unordered_map<unsigned long, long> cache;
    for (auto _ : state)
        benchmark::DoNotOptimize(cachedAdvances(bare.face, cps, cache));
    state.counters["distinct"] = static_cast<double>(cache.size());
}
BENCHMARK(FreeTypeCachedLoop);

void LabelFirstLayoutVsFreeType(benchmark::State& state)
{
    BareFace bare;
    if (!bare.face) {
        state.SkipWithError("no font");
        return;
    }
    const std::vector<unsigned long> cps = cc::FontFreeType::codePoints(text());
    std::unordered_map<unsigned long, long> cache;
    using Clock = std::chrono::steady_clock;
    Clock::duration labelTime{}, bareTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        font()->clearGlyphCache();
        cc::Label* label = newLabel();
        benchmark::DoNotOptimize(label->getContentSize().height);
        label->release();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(cachedAdvances(bare.face, cps, cache));
        const auto t2 = Clock::now();
        labelTime += t1 - t0;
        bareTime += t2 - t1;
    }
    state.counters["vs_bare"] =
        std::chrono::duration<double>(labelTime).count() / std::chrono::duration<double>(bareTime).count();
}
BENCHMARK(LabelFirstLayoutVsFreeType);

// A bare FreeType loop rendering every character of the text, as the
// label's rendering does (it keeps no bitmaps).
void FreeTypeRenderLoop(benchmark::State& state)
{
    BareFace bare;
    if (!bare.face) {
        state.SkipWithError("no font");
        return;
    }
    const std::vector<unsigned long> cps = cc::FontFreeType::codePoints(text());
    for (auto _ : state) {
        long width = 0;
        for (unsigned long cp : cps)
            if (FT_Load_Char(bare.face, cp, FT_LOAD_RENDER) == 0)
                width += bare.face->glyph->advance.x;
        benchmark::DoNotOptimize(width);
    }
}

// The rendered text of the label, as the label makes it.
struct TextBitmap {
    std::vector<unsigned char> coverage;
    int wide = 0, high = 0;
};

TextBitmap textBitmap()
{
    cc::Size size;
    TextBitmap bitmap;
    const int high = font()->getLineHeight() * static_cast<int>(font()->wrappedLines(text(), 400).size());
    bitmap.coverage =
        font()->render(text(), 400, high, cc::TextHAlignment::LEFT, cc::TextVAlignment::TOP, &size, true);
    bitmap.wide = static_cast<int>(size.width);
    bitmap.high = static_cast<int>(size.height);
    return bitmap;
}

void LabelOutlineMask(benchmark::State& state)
{
    const TextBitmap bitmap = textBitmap();
    for (auto _ : state)
        benchmark::DoNotOptimize(cc::growCoverage(bitmap.coverage, bitmap.wide, bitmap.high, 4, 5).data());
    state.counters["pixels"] = static_cast<double>(bitmap.wide) * bitmap.high;
}
BENCHMARK(LabelOutlineMask);

void LabelGlowMask(benchmark::State& state)
{
    const TextBitmap bitmap = textBitmap();
    for (auto _ : state) {
        std::vector<unsigned char> mask = cc::growCoverage(bitmap.coverage, bitmap.wide, bitmap.high, 3, 7);
        cc::blurCoverage(&mask, bitmap.wide + 14, bitmap.high + 14, 3);
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(LabelGlowMask);

BENCHMARK(FreeTypeRenderLoop);

// A text .fnt of `chars` characters with a kerning pair each, as the font
// tool writes it.
std::string bitmapFontText(int chars)
{
    std::string text = "info face=\"bench\" size=32\ncommon lineHeight=36 base=28 scaleW=1024 scaleH=1024 pages=1\n"
                       "page id=0 file=\"bench.png\"\nchars count=" +
                       std::to_string(chars) + "\n";
    for (int id = 32; id < 32 + chars; ++id)
        text += "char id=" + std::to_string(id) + " x=" + std::to_string(id % 32 * 32) + " y=" +
                std::to_string(id / 32 % 32 * 32) +
                " width=30 height=32 xoffset=1 yoffset=2 xadvance=31 page=0 chnl=15\n";
    text += "kernings count=" + std::to_string(chars) + "\n";
    for (int id = 32; id < 32 + chars; ++id)
        text += "kerning first=" + std::to_string(id) + " second=" + std::to_string(id + 1) + " amount=-1\n";
    return text;
}

void BitmapFontRead(benchmark::State& state)
{
    const int chars = static_cast<int>(state.range(0));
    const TempFolder folder;
    const std::string path = folder.write("bench.fnt", bitmapFontText(chars));
    cc::BMFontConfiguration::load(path); // warm-up: the file cached, the heap grown
    bench::engineVsBare(
        state,
        [&] {
            cc::BMFontConfiguration::purgeCache();
            const auto start = bench::Clock::now();
            benchmark::DoNotOptimize(cc::BMFontConfiguration::load(path));
            return bench::secondsSince(start);
        },
        [&] {
            const auto start = bench::Clock::now();
            std::FILE* file = std::fopen(path.c_str(), "rb");
            std::string bytes;
            char chunk[64 * 1024];
            size_t n;
            while (file && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.append(chunk, n);
            if (file)
                std::fclose(file);
            benchmark::DoNotOptimize(bytes.data());
            return bench::secondsSince(start);
        });
    state.counters["ns_per_char"] = state.counters["engine_ms"] * 1e6 / chars;
    state.counters["rss_mb"] = bench::residentMegabytes();
}
BENCHMARK(BitmapFontRead)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime();

} // namespace
