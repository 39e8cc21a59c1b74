// Laying out and measuring a 1,000-character TrueType label (wrapped at 400
// px), the first time (no glyph loaded yet), again with the glyphs loaded,
// and measured again unchanged; the peer is a bare FreeType loop loading the
// same characters and summing their advances.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "2d/FontFreeType.h"
#include "2d/Label.h"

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

void FreeTypeLoop(benchmark::State& state)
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
            if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0)
                width += face->glyph->advance.x;
        benchmark::DoNotOptimize(width);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(FreeTypeLoop);

} // namespace
