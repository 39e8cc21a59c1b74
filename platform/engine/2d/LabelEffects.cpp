// The effects beneath a label's letters: the outlines, glows and blurred
// shadows of its glyphs (grown and blurred out of each glyph's coverage),
// and the letters again as their shadow.
#include "2d/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "renderer/FontAtlas.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

// Coverage grown and blurred.

std::vector<unsigned char> growCoverage(const std::vector<unsigned char>& coverage, int wide, int high, int radius,
                                        int border)
{
    radius = std::max(radius, 0);
    border = std::max(border, 0);
    const int outWide = std::max(wide, 0) + 2 * border;
    const int outHigh = std::max(high, 0) + 2 * border;
    std::vector<unsigned char> out(static_cast<size_t>(outWide) * static_cast<size_t>(outHigh), 0);
    if (wide <= 0 || high <= 0 || coverage.size() < static_cast<size_t>(wide) * static_cast<size_t>(high))
        return out;
    // The half width of the disc's row dy away from its centre.
    std::vector<int> half(static_cast<size_t>(radius) + 1);
    const double reach = (radius + 0.5) * (radius + 0.5);
    for (int dy = 0; dy <= radius; ++dy)
        half[static_cast<size_t>(dy)] = static_cast<int>(std::floor(std::sqrt(reach - dy * dy)));
    // spans[w][x]: the largest value of the source row within w of x, in
    // frame columns.
    std::vector<std::vector<unsigned char>> spans(static_cast<size_t>(radius) + 1,
                                                  std::vector<unsigned char>(static_cast<size_t>(outWide)));
    for (int sy = 0; sy < high; ++sy) {
        const unsigned char* row = coverage.data() + static_cast<size_t>(sy) * static_cast<size_t>(wide);
        if (std::all_of(row, row + wide, [](unsigned char v) { return v == 0; }))
            continue;
        std::fill(spans[0].begin(), spans[0].end(), 0);
        std::copy(row, row + wide, spans[0].begin() + border);
        for (int w = 1; w <= radius; ++w) {
            const auto& narrower = spans[static_cast<size_t>(w) - 1];
            auto& wider = spans[static_cast<size_t>(w)];
            // The ends apart, so that the middle runs without a test.
            const unsigned char* n = narrower.data();
            unsigned char* o = wider.data();
            if (outWide == 1) {
                o[0] = n[0];
                continue;
            }
            o[0] = std::max(n[0], n[1]);
            for (int x = 1; x + 1 < outWide; ++x)
                o[x] = std::max(std::max(n[x - 1], n[x]), n[x + 1]);
            o[outWide - 1] = std::max(n[outWide - 2], n[outWide - 1]);
        }
        for (int dy = -radius; dy <= radius; ++dy) {
            const int y = sy + border + dy;
            if (y < 0 || y >= outHigh)
                continue;
            const auto& span = spans[static_cast<size_t>(half[static_cast<size_t>(std::abs(dy))])];
            unsigned char* target = out.data() + static_cast<size_t>(y) * static_cast<size_t>(outWide);
            for (int x = 0; x < outWide; ++x)
                target[x] = std::max(target[x], span[static_cast<size_t>(x)]);
        }
    }
    return out;
}

void blurCoverage(std::vector<unsigned char>* mask, int wide, int high, int radius)
{
    if (!mask || radius <= 0 || wide <= 0 || high <= 0 ||
        mask->size() < static_cast<size_t>(wide) * static_cast<size_t>(high))
        return;
    unsigned char* m = mask->data();
    const uint32_t window = 2 * static_cast<uint32_t>(radius) + 1, half = window / 2;
    // (sum + half) / window as a multiply and a shift: exact for the sums of
    // up to 255 x window that occur here.
    const uint64_t scale = (uint64_t(1) << 32) / window + 1;
    auto divide = [&](uint32_t sum) { return static_cast<unsigned char>(((sum + half) * scale) >> 32); };
    // Along the rows: each value from the row's running total.
    std::vector<uint32_t> total(static_cast<size_t>(wide) + 1, 0);
    for (int y = 0; y < high; ++y) {
        unsigned char* line = m + static_cast<size_t>(y) * static_cast<size_t>(wide);
        for (int i = 0; i < wide; ++i)
            total[static_cast<size_t>(i) + 1] = total[static_cast<size_t>(i)] + line[i];
        for (int i = 0; i < wide; ++i) {
            const int from = std::max(i - radius, 0), to = std::min(i + radius + 1, wide);
            line[i] = divide(total[static_cast<size_t>(to)] - total[static_cast<size_t>(from)]);
        }
    }
    // Down the columns, a row at a time: each column's running sum.
    const std::vector<unsigned char> across(m, m + static_cast<size_t>(wide) * static_cast<size_t>(high));
    std::vector<uint32_t> sums(static_cast<size_t>(wide), 0);
    auto rowOf = [&](int y) { return across.data() + static_cast<size_t>(y) * static_cast<size_t>(wide); };
    for (int y = 0; y < std::min(radius, high); ++y)
        for (int x = 0; x < wide; ++x)
            sums[static_cast<size_t>(x)] += rowOf(y)[x];
    for (int y = 0; y < high; ++y) {
        if (y + radius < high) {
            const unsigned char* in = rowOf(y + radius);
            for (int x = 0; x < wide; ++x)
                sums[static_cast<size_t>(x)] += in[x];
        }
        if (y - radius - 1 >= 0) {
            const unsigned char* out = rowOf(y - radius - 1);
            for (int x = 0; x < wide; ++x)
                sums[static_cast<size_t>(x)] -= out[x];
        }
        unsigned char* target = m + static_cast<size_t>(y) * static_cast<size_t>(wide);
        for (int x = 0; x < wide; ++x)
            target[x] = divide(sums[static_cast<size_t>(x)]);
    }
}

Label::EffectShape Label::drawnEffect() const
{
    // Wider outlines and glows are drawn this wide.
    constexpr int kMostReach = 64;
    EffectShape shape;
    if (_kind != Kind::SYSTEM && _kind != Kind::TTF)
        return shape;
    if (_currentEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
        shape.effect = LabelEffect::OUTLINE;
        shape.reach = std::min(_outlineSize, kMostReach);
    } else if (_currentEffect == LabelEffect::GLOW) {
        // A quarter of the font size, at least 2 pixels.
        const float size = _kind == Kind::TTF ? _ttfConfig.fontSize : _systemFontSize;
        shape.effect = LabelEffect::GLOW;
        shape.reach = std::clamp(static_cast<int>(std::lround(size / 4.0f)), 2, kMostReach);
    }
    return shape;
}


Label::EffectShape Label::drawnShadow() const
{
    constexpr int kMostBlur = 64;
    EffectShape shape;
    if ((_kind == Kind::SYSTEM || _kind == Kind::TTF) && _shadowEnabled) {
        shape.effect = LabelEffect::SHADOW;
        shape.reach = std::clamp(static_cast<int>(_shadowBlurRadius), 0, kMostBlur);
    }
    return shape;
}

FontAtlas::Slot* Label::effectGlyph(FontAtlas* atlas, const FontAtlas::Slot* source, EffectShape shape)
{
    // The source's key with the effect (1 outline, 2 glow, 3 shadow) and its
    // reach (1 to 64) in bits 54-61.
    const uint64_t kind = shape.effect == LabelEffect::OUTLINE ? 1 : shape.effect == LabelEffect::GLOW ? 2 : 3;
    const uint64_t key = source->key | (kind << 6 | static_cast<uint64_t>(std::clamp(shape.reach, 1, 64) - 1)) << 54;
    if (FontAtlas::Slot* found = atlas->find(key))
        return found;
    // Copied out first: placing the effect may move the source on the atlas.
    const FontAtlas::Glyph glyph = source->glyph;
    const std::vector<unsigned char> coverage = atlas->coverage(glyph);
    // One blank pixel beyond the reach keeps the effect's edge clear.
    const int border = shape.reach + 1;
    const int wide = glyph.width + 2 * border, high = glyph.height + 2 * border;
    std::vector<unsigned char> mask;
    if (shape.effect == LabelEffect::OUTLINE) {
        mask = growCoverage(coverage, glyph.width, glyph.height, shape.reach, border);
    } else if (shape.effect == LabelEffect::GLOW) {
        // Grown by half the reach, then blurred over the other half: full at
        // the letter, fading to nothing at the reach.
        const int grow = (shape.reach + 1) / 2;
        mask = growCoverage(coverage, glyph.width, glyph.height, grow, border);
        blurCoverage(&mask, wide, high, shape.reach - grow);
    } else {
        // Spread over the radius: two box passes make a soft edge that fades
        // to nothing at the radius.
        mask = growCoverage(coverage, glyph.width, glyph.height, 0, border);
        blurCoverage(&mask, wide, high, (shape.reach + 1) / 2);
        blurCoverage(&mask, wide, high, shape.reach / 2);
    }
    return atlas->add(key, mask.data(), wide, high, glyph.left - border, glyph.top + border);
}

Color4B Label::effectDrawColor(const Color4F& color, bool premultiplied) const
{
    const float alpha = color.a * static_cast<float>(_displayedOpacity) / 255.0f;
    const float share = premultiplied ? alpha : 1.0f;
    auto byte = [](float value) { return static_cast<GLubyte>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return Color4B(byte(color.r * share), byte(color.g * share), byte(color.b * share), byte(alpha));
}

// The letters again in the shadow colour, moved by the shadow offset (the
// blur radius applies to rendered text only: see blurredShadowVertices).
std::vector<V3F_C4B_T2F> Label::shadowOf(const std::vector<V3F_C4B_T2F>& letters, bool premultiplied) const
{
    const Color4B shade = effectDrawColor(_shadowColor, premultiplied);
    std::vector<V3F_C4B_T2F> vertices;
    vertices.reserve(letters.size());
    for (V3F_C4B_T2F vertex : letters) {
        vertex.vertices.x += _shadowOffset.width;
        vertex.vertices.y += _shadowOffset.height;
        vertex.colors = shade;
        vertices.push_back(vertex);
    }
    return vertices;
}

} // namespace cc
