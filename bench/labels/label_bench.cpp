// Laying out and measuring a 1,000-character TrueType label (wrapped at 400
// px), the first time (no glyph loaded yet), again with the glyphs loaded,
// and measured again unchanged; the peer is a bare FreeType loop loading the
// same characters and summing their advances. Then the outline (4 px) and
// glow (6 px) masks grown from that label's rendered text, made once per
// change of text or effect; their peer is a bare FreeType loop rendering the
// same characters' bitmaps.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"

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

// A bare FreeType loop over the text's characters, loaded with the flags.
void freeTypeLoop(benchmark::State& state, FT_Int32 flags)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, cc::FontFreeType::kDefaultFontFile, 0, &face) != 0) {
        state.SkipWithError("no font");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kSize));
    const std::vector<unsigned long> cps = cc::FontFreeType::codePoints(text());
    for (auto _ : state) {
        long width = 0;
        for (unsigned long cp : cps)
            if (FT_Load_Char(face, cp, flags) == 0)
                width += face->glyph->advance.x;
        benchmark::DoNotOptimize(width);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void FreeTypeLoop(benchmark::State& state) { freeTypeLoop(state, FT_LOAD_DEFAULT); }
BENCHMARK(FreeTypeLoop);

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

void FreeTypeRenderLoop(benchmark::State& state) { freeTypeLoop(state, FT_LOAD_RENDER); }
BENCHMARK(FreeTypeRenderLoop);

} // namespace
