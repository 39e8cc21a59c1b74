// The label's layout: the lines the text breaks into, where each letter
// stands, and the content size (Label.h says how). Costs one pass over the
// text per layout; a layout ends when a setter marks it stale.
#include "2d/Label.h"

#include <algorithm>
#include <cmath>

#include "renderer/FontFreeType.h"

namespace cc {

namespace {

bool isSpace(unsigned long cp) { return cp == ' ' || cp == '\t' || cp == '\r'; }

// Bold letters advance this much further (they are drawn twice, shifted).
constexpr float kBoldSpacing = 1.0f;

} // namespace

// Image fonts and character maps are multiplied by _fitScale here; the FreeType kinds are not,
// because shrinkToFit already loads their font at the smaller size. previous matters only for the
// kerning of a BMFONT.
float Label::advanceOf(unsigned long codePoint, unsigned long previous) const
{
    switch (_kind) {
    case Kind::SYSTEM:
    case Kind::TTF:
        // The font counts in 1/64 pixel: an advance of 640 is 10 pixels.
        return _font ? static_cast<float>(_font->advance(codePoint)) / 64.0f : 0.0f;
    case Kind::BMFONT: {
        if (!_bmFont)
            return 0.0f;
        auto glyph = _bmFont->glyphs.find(codePoint);
        if (glyph == _bmFont->glyphs.end())
            return 0.0f;
        float advance = static_cast<float>(glyph->second.xAdvance);
        auto kern = _bmFont->kerning.find({previous, codePoint});
        if (kern != _bmFont->kerning.end())
            advance += static_cast<float>(kern->second);
        const float scale = _bmFont->fontSize > 0 && _bmFontSize > 0 ? _bmFontSize / _bmFont->fontSize : 1.0f;
        return advance * scale * _fitScale;
    }
    case Kind::CHARMAP:
        return static_cast<float>(_itemWidth) * _fitScale;
    }
    return 0.0f;
}

// Tells a combining mark, which has a glyph but no advance, from a code point the font cannot
// draw. breakLines and updateContent both ask it when an advance is not above 0.
bool Label::drawsWithoutAdvance(unsigned long codePoint) const
{
    return (_kind == Kind::SYSTEM || _kind == Kind::TTF) && _font && codePoint >= 0x20 && codePoint != 0x7F &&
           _font->hasGlyph(codePoint);
}

float Label::fontLineHeight() const
{
    switch (_kind) {
    case Kind::SYSTEM:
    case Kind::TTF:
        return _font ? static_cast<float>(_font->getLineHeight()) : 0.0f;
    case Kind::BMFONT: {
        if (!_bmFont)
            return 0.0f;
        const float scale = _bmFont->fontSize > 0 && _bmFontSize > 0 ? _bmFontSize / _bmFont->fontSize : 1.0f;
        return static_cast<float>(_bmFont->lineHeight) * scale * _fitScale;
    }
    case Kind::CHARMAP:
        return static_cast<float>(_itemHeight) * _fitScale;
    }
    return 0.0f;
}

void Label::ensureLayout() const
{
    if (_stale)
        const_cast<Label*>(this)->updateContent();
}

// Returns false when no font could be had at that size. A failed TTF lookup leaves _font and
// _laidFontSize as they were; a failed system lookup leaves the label with a null font.
bool Label::useFontSize(float size)
{
    if (_kind != Kind::SYSTEM && _kind != Kind::TTF)
        return true;
    // A TrueType font already held at that size is kept; the system font is
    // looked up again (its name may now find another face).
    if (_kind == Kind::TTF && _font && size == _laidFontSize)
        return true;
    FontFreeType* font = FontFreeType::acquire(_kind == Kind::TTF ? _ttfConfig.fontFilePath : _systemFont, size);
    if (!font && _kind == Kind::TTF)
        return false; // the font held stays
    if (font == _font) {
        FontFreeType::release(font);
    } else {
        dropGlyphs();
        releaseFont();
        _font = font;
        if (_kind == Kind::TTF)
            _fontAtlas = font->atlas();
    }
    _laidFontSize = size;
    return font != nullptr;
}

float Label::laidLineHeight() const { return _lineHeight > 0 ? _lineHeight * _fitScale : fontLineHeight(); }

// Measures with the current _font and _fitScale, so both must be set before the call. Ranges are
// half open, from first up to but not including second; a newline, or the space a line is broken
// at, belongs to no range.
Label::Lines Label::breakLines(const std::vector<unsigned long>& cps) const
{
    const size_t n = cps.size();
    Lines out;
    out.advances.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        if (cps[i] == '\n')
            continue;
        out.advances[i] = advanceOf(cps[i], i ? cps[i - 1] : 0);
        // A glyph that takes no advance (a combining mark) stands on the
        // pen of the letter before it: no spacing is added for it.
        if (out.advances[i] > 0 || !drawsWithoutAdvance(cps[i]))
            out.advances[i] += _additionalKerning * _fitScale + (_bold ? kBoldSpacing : 0.0f);
    }
    const std::vector<float>& advances = out.advances;
    auto& lines = out.ranges;

    // 0 turns wrapping off, leaving only newlines to break; a set _maxLineWidth wins over the box
    // width.
    const float wrapWidth = !_wrapEnabled ? 0.0f : _maxLineWidth > 0 ? _maxLineWidth : _dimensions.width;
    size_t start = 0;
    size_t lastSpace = SIZE_MAX;
    float x = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (cps[i] == '\n') {
            lines.emplace_back(start, i);
            start = i + 1;
            x = 0.0f;
            lastSpace = SIZE_MAX;
            continue;
        }
        // The test i > start gives a wrapped line at least one letter, even one wider than the
        // wrap width. Spaces never cause a break and may hang past the edge.
        if (wrapWidth > 0 && i > start && !isSpace(cps[i]) && x + advances[i] > wrapWidth) {
            // For "ab cd" with advances of 10 and a wrap width of 45, the d would reach 50: the
            // line becomes 0 to 2, the space is dropped, and c starts the next. Requiring
            // lastSpace > start keeps a leading space from making an empty line.
            if (!_breakWithoutSpace && lastSpace != SIZE_MAX && lastSpace > start) {
                lines.emplace_back(start, lastSpace);
                start = lastSpace + 1;
            } else {
                lines.emplace_back(start, i);
                start = i;
            }
            // Letters after the space have moved to the new line, so their width is counted again:
            // 10 for the c above.
            x = 0.0f;
            for (size_t k = start; k < i; ++k)
                x += advances[k];
            lastSpace = SIZE_MAX;
        }
        if (isSpace(cps[i]))
            lastSpace = i;
        x += advances[i];
    }
    // Always added, so empty text still has one line, and lines.size() - 1 below cannot wrap
    // round.
    lines.emplace_back(start, n);

    // Line widths without trailing spaces.
    for (const auto& line : lines) {
        size_t end = line.second;
        while (end > line.first && isSpace(cps[end - 1]))
            --end;
        float w = 0.0f;
        for (size_t k = line.first; k < end; ++k)
            w += advances[k];
        out.widths.push_back(w);
        out.widest = std::max(out.widest, w);
    }
    out.lineHeight = laidLineHeight();
    const float spacing = _lineSpacing * _fitScale;
    out.textHeight = lines.size() * out.lineHeight + (lines.size() - 1) * spacing;
    return out;
}

bool Label::Lines::fit(const Size& box) const
{
    constexpr float slack = 0.01f;
    return (box.width <= 0 || widest <= box.width + slack) && (box.height <= 0 || textHeight <= box.height + slack);
}

void Label::updateContent()
{
    // Cleared first, so a getter reached during the layout does not start another one.
    _stale = false;
    _quadsBuilt = false;
    removeLetters();
    const std::vector<unsigned long> cps = FontFreeType::codePoints(_text);
    const size_t n = cps.size();
    const float fullSize = _kind == Kind::TTF ? _ttfConfig.fontSize : _systemFontSize;
    // Back to 1 before measuring, or the last shrink would scale this layout too.
    _fitScale = 1.0f;
    const float lastSize = _laidFontSize;
    useFontSize(fullSize);
    Lines laid = breakLines(cps);
    const bool dimensioned = _dimensions.width > 0 || _dimensions.height > 0;
    if (_overflow == Overflow::SHRINK && dimensioned && !laid.fit(_dimensions))
        laid = shrinkToFit(cps, fullSize, lastSize);
    const auto& lines = laid.ranges;
    const std::vector<float>& advances = laid.advances;
    _numLines = static_cast<int>(lines.size());

    const float lineHeight = laid.lineHeight;
    const float textHeight = laid.textHeight;
    const bool fixedHeight = _dimensions.height > 0 && _overflow != Overflow::RESIZE_HEIGHT;
    const Size size(_dimensions.width > 0 ? _dimensions.width : std::ceil(laid.widest),
                    fixedHeight ? _dimensions.height : std::ceil(textHeight));
    Node::setContentSize(size);

    // Clamped, the letters of a line that leaves the box, and those past its
    // width, are not drawn.
    const bool clamped = _overflow == Overflow::CLAMP && dimensioned;
    constexpr float slack = 0.5f;
    // One place per code point, newlines and dropped spaces included, so an index into the text is
    // also an index into _places.
    _places.assign(n, LetterPlace());
    float top = 0.0f;
    // top counts downwards from the upper edge. In a box of 100, a text of 60 starts at 20 when
    // centred and at 40 when at the bottom; a text taller than the box gets a negative start.
    if (fixedHeight && _vAlignment != TextVAlignment::TOP)
        top = (size.height - textHeight) / (_vAlignment == TextVAlignment::CENTER ? 2.0f : 1.0f);
    for (size_t l = 0; l < lines.size(); ++l) {
        const float free = size.width - laid.widths[l];
        float left = _hAlignment == TextHAlignment::LEFT ? 0.0f
                     : _hAlignment == TextHAlignment::CENTER ? free / 2.0f
                                                             : free;
        const bool lineOut = clamped && (top < -slack || top + lineHeight > size.height + slack);
        for (size_t k = lines[l].first; k < lines[l].second; ++k) {
            LetterPlace& place = _places[k];
            place.x = left;
            place.top = top;
            place.advance = advances[k];
            place.visible = !isSpace(cps[k]) && (advances[k] > 0 || drawsWithoutAdvance(cps[k]));
            if (lineOut || (clamped && _dimensions.width > 0 && (left < -slack || left + advances[k] > size.width + slack)))
                place.visible = false;
            left += advances[k];
        }
        top += lineHeight + _lineSpacing * _fitScale;
    }
    for (size_t k = 0; k < n; ++k)
        _places[k].codePoint = cps[k];
}

// Leaves _fitScale and, for the FreeType kinds, the font at the size chosen: updateContent goes on
// using _fitScale after the call.
Label::Lines Label::shrinkToFit(const std::vector<unsigned long>& cps, float fullSize, float lastSize)
{
    // The largest size that fits: whole pixel sizes for fonts rendered by
    // FreeType (each tried size is a font of its own), a scale found by
    // halving the interval for letters that are images.
    if (_kind == Kind::SYSTEM || _kind == Kind::TTF) {
        int low = 1, high = std::max(1, static_cast<int>(std::floor(fullSize)));
        if (static_cast<float>(high) == fullSize)
            --high; // the full size did not fit
        auto fitsAt = [&](int size) {
            _fitScale = static_cast<float>(size) / fullSize;
            return useFontSize(static_cast<float>(size)) && breakLines(cps).fit(_dimensions);
        };
        // A text changed in place mostly fits where the last one did: that
        // size and the next are tried first.
        const int last = static_cast<int>(lastSize);
        // A last size equal to the full size lies above high and is skipped. If both last and last
        // + 1 fit, the search goes on from there upwards.
        if (static_cast<float>(last) == lastSize && last >= low && last <= high) {
            if (!fitsAt(last))
                high = last - 1;
            else if (last == high || !fitsAt(last + 1))
                low = high = last;
            else
                low = last + 1;
        }
        while (low < high) {
            // Rounded up: with low 5 and high 6 it tries 6. Rounding down would try 5, leave low
            // at 5 and never end.
            const int middle = (low + high + 1) / 2;
            if (fitsAt(middle))
                low = middle;
            else
                high = middle - 1;
        }
        // The last size tried may have failed, so the chosen one is set and laid out again. Size 1
        // is taken even if the text does not fit at it.
        _fitScale = static_cast<float>(low) / fullSize;
        useFontSize(static_cast<float>(low));
        return breakLines(cps);
    }
    // Scale 1 is known to fail, since the caller tried it. If 0.6 is the limit, the tries run 0.5,
    // 0.75, 0.625, 0.5625; twelve of them leave an interval of 1/4096.
    float fits = 0.0f, fails = 1.0f;
    for (int step = 0; step < 12; ++step) {
        _fitScale = (fits + fails) / 2.0f;
        (breakLines(cps).fit(_dimensions) ? fits : fails) = _fitScale;
    }
    // When nothing fitted, fits is still 0, and this floor keeps the scale above it.
    _fitScale = std::max(fits, 1.0f / 64.0f);
    return breakLines(cps);
}

const Size& Label::getContentSize() const
{
    ensureLayout();
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const
{
    ensureLayout();
    return Node::getBoundingBox();
}

// The reference is to the member itself, which the next layout fills anew.
const std::vector<Label::LetterPlace>& Label::getLetterPlaces()
{
    ensureLayout();
    return _places;
}

} // namespace cc
