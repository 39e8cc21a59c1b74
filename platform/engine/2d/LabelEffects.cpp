// The effects beneath a label's letters: the masks outlines, glows and
// blurred shadows are drawn from (grown and blurred out of the text's
// coverage), and the letters again as their shadow.
#include "2d/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

namespace {

// Puts a mask of wide x high bytes at the top left of an A8 texture, with a
// blank row and column after it (what filtering reads past its edge). The
// texture is kept and written again while the mask fits in it; else it is
// made anew with room to spare. False when no texture is made.
bool putMask(RefPtr<Texture2D>* texture, const std::vector<unsigned char>& mask, int wide, int high)
{
    const int w = wide + 1, h = high + 1;
    const bool fits = *texture && (*texture)->getPixelsWide() >= w && (*texture)->getPixelsHigh() >= h;
    const int tw = fits ? w : (w + 63) / 64 * 64, th = fits ? h : (h + 15) / 16 * 16;
    std::vector<unsigned char> rows(static_cast<size_t>(tw) * static_cast<size_t>(th), 0);
    for (int y = 0; y < high; ++y)
        std::copy_n(mask.begin() + static_cast<std::ptrdiff_t>(y) * wide, wide,
                    rows.begin() + static_cast<std::ptrdiff_t>(y) * tw);
    if (fits)
        return (*texture)->updateWithData(rows.data(), 0, 0, w, h);
    RefPtr<Texture2D> made(new Texture2D());
    made->release();
    if (!made->initWithData(rows.data(), static_cast<ssize_t>(rows.size()), Texture2D::PixelFormat::A8, tw, th,
                            Size(static_cast<float>(tw), static_cast<float>(th))))
        return false;
    *texture = made;
    return true;
}

} // namespace

// Masks of the effects.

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
            for (int x = 0; x < outWide; ++x) {
                unsigned char v = narrower[static_cast<size_t>(x)];
                if (x > 0)
                    v = std::max(v, narrower[static_cast<size_t>(x) - 1]);
                if (x + 1 < outWide)
                    v = std::max(v, narrower[static_cast<size_t>(x) + 1]);
                wider[static_cast<size_t>(x)] = v;
            }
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
    std::vector<unsigned char>& m = *mask;
    const int window = 2 * radius + 1;
    std::vector<int> line;
    // A running sum along count values from first, step apart.
    auto pass = [&](size_t first, size_t step, int count) {
        line.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            line[static_cast<size_t>(i)] = m[first + static_cast<size_t>(i) * step];
        int sum = 0;
        for (int i = 0; i < std::min(radius, count); ++i)
            sum += line[static_cast<size_t>(i)];
        for (int i = 0; i < count; ++i) {
            if (i + radius < count)
                sum += line[static_cast<size_t>(i + radius)];
            if (i - radius - 1 >= 0)
                sum -= line[static_cast<size_t>(i - radius - 1)];
            m[first + static_cast<size_t>(i) * step] = static_cast<unsigned char>((sum + window / 2) / window);
        }
    };
    for (int y = 0; y < high; ++y)
        pass(static_cast<size_t>(y) * static_cast<size_t>(wide), 1, wide);
    for (int x = 0; x < wide; ++x)
        pass(static_cast<size_t>(x), static_cast<size_t>(wide), high);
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


namespace {

// An effect mask of wide x high pixels at the top left of its texture (its
// picture rows from the top) over the rectangle.
std::vector<V3F_C4B_T2F> maskQuad(float left, float bottom, float right, float top, const Texture2D* texture,
                                  int wide, int high, const Color4B& color)
{
    const float u = static_cast<float>(wide) / static_cast<float>(texture->getPixelsWide());
    const float v = static_cast<float>(high) / static_cast<float>(texture->getPixelsHigh());
    V3F_C4B_T2F_Quad quad;
    quad.bl = {Vec3(left, bottom, 0), color, Tex2F(0, v)};
    quad.br = {Vec3(right, bottom, 0), color, Tex2F(u, v)};
    quad.tl = {Vec3(left, top, 0), color, Tex2F(0, 0)};
    quad.tr = {Vec3(right, top, 0), color, Tex2F(u, 0)};
    std::vector<V3F_C4B_T2F> vertices;
    TrianglesCommand::appendQuad(&vertices, quad);
    return vertices;
}

} // namespace

std::vector<V3F_C4B_T2F> Label::effectVertices(Texture2D** texture)
{
    const EffectShape shape = drawnEffect();
    if (shape.effect == LabelEffect::NORMAL || textCoverage().empty()) {
        _effectTexture = nullptr;
        return {};
    }
    const int textWide = _textWide, textHigh = _textHigh;
    // One blank pixel beyond the reach keeps the mask's edge clear.
    const int border = shape.reach + 1;
    const int wide = textWide + 2 * border, high = textHigh + 2 * border;
    if (_effectStale || !_effectTexture || !(_effectShape == shape)) {
        std::vector<unsigned char> mask;
        if (shape.effect == LabelEffect::OUTLINE) {
            mask = growCoverage(_textBitmap, textWide, textHigh, shape.reach, border);
        } else {
            // Grown by half the reach, then blurred over the other half: full
            // at the letters, fading to nothing at the reach.
            const int grow = (shape.reach + 1) / 2;
            mask = growCoverage(_textBitmap, textWide, textHigh, grow, border);
            blurCoverage(&mask, wide, high, shape.reach - grow);
        }
        if (!putMask(&_effectTexture, mask, wide, high)) {
            _effectTexture = nullptr;
            return {};
        }
        _effectShape = shape;
        _effectStale = false;
    }
    *texture = _effectTexture;
    // The mask's frame around the text's quad.
    const float left = static_cast<float>(-border);
    const float bottom = _contentSize.height - static_cast<float>(textHigh) - static_cast<float>(border);
    const float right = left + static_cast<float>(wide), top = bottom + static_cast<float>(high);
    const Color4B color = effectDrawColor(_effectColor, true);
    return maskQuad(left, bottom, right, top, _effectTexture, wide, high, color);
}

Color4B Label::effectDrawColor(const Color4F& color, bool premultiplied) const
{
    const float alpha = color.a * static_cast<float>(_displayedOpacity) / 255.0f;
    const float share = premultiplied ? alpha : 1.0f;
    auto byte = [](float value) { return static_cast<GLubyte>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return Color4B(byte(color.r * share), byte(color.g * share), byte(color.b * share), byte(alpha));
}

std::vector<V3F_C4B_T2F> Label::blurredShadowVertices(Texture2D** texture)
{
    constexpr int kMostBlur = 64;
    if (textCoverage().empty())
        return {};
    const int blur = std::min(static_cast<int>(_shadowBlurRadius), kMostBlur);
    const int textWide = _textWide, textHigh = _textHigh;
    const int border = blur + 1;
    const int wide = textWide + 2 * border, high = textHigh + 2 * border;
    if (_shadowStale || !_shadowTexture || _shadowTextureBlur != blur) {
        // The letters' coverage spread over the radius: two box passes make a
        // soft edge that fades to nothing at the radius.
        std::vector<unsigned char> mask = growCoverage(_textBitmap, textWide, textHigh, 0, border);
        blurCoverage(&mask, wide, high, (blur + 1) / 2);
        blurCoverage(&mask, wide, high, blur / 2);
        if (!putMask(&_shadowTexture, mask, wide, high)) {
            _shadowTexture = nullptr;
            return {};
        }
        _shadowTextureBlur = blur;
        _shadowStale = false;
    }
    *texture = _shadowTexture;
    const float left = static_cast<float>(-border) + _shadowOffset.width;
    const float bottom =
        _contentSize.height - static_cast<float>(textHigh) - static_cast<float>(border) + _shadowOffset.height;
    const float right = left + static_cast<float>(wide), top = bottom + static_cast<float>(high);
    const Color4B color = effectDrawColor(_shadowColor, true);
    return maskQuad(left, bottom, right, top, _shadowTexture, wide, high, color);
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
