// Text measured and drawn with FreeType: the font code of system-font text
// (Texture2D::initWithString) and of labels. A font name that resolves to a
// file through FileUtils is that file; any other name is the default face,
// DejaVu Sans from fonts-dejavu-core. A character the face lacks is taken,
// glyph by glyph, from the fallback faces: Droid Sans Fallback
// (fonts-droid-fallback: Chinese, Japanese, Hangul jamo) and Guseul
// (fonts-alee: Hangul syllables and jamo, each syllable a square of one em
// that stays within a label line's ascent and descent).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefPtr.h"
#include "math/Math.h"
#include "records/TextAlignment.h"
#include "renderer/FontAtlas.h"

namespace cc {

class FontFreeType {
public:
    static const char* const kDefaultFontFile;
    // Tried in this order, Hangul in the reverse: Droid Sans Fallback has
    // only the first Hangul syllable, and one word keeps one face.
    static constexpr int kFallbackCount = 2;
    static const char* const kFallbackFontFiles[kFallbackCount];

    // Null when neither the named font nor the default face loads, or for a
    // size below 1.
    static FontFreeType* create(const std::string& fontName, float fontSize);
    ~FontFreeType();
    FontFreeType(const FontFreeType&) = delete;
    FontFreeType& operator=(const FontFreeType&) = delete;

    // One face per font name and size for the whole program, opened on
    // first use (labels share it); null as for create.
    static FontFreeType* shared(const std::string& fontName, float fontSize);

    int getLineHeight() const { return _lineHeight; }
    int getAscender() const { return _ascender; }
    // The horizontal advance of one character in 26.6 fixed point (0 for a
    // character the face lacks); each character is loaded once.
    long advance(unsigned long codePoint) const;
    // Forgets the advances loaded so far.
    void clearGlyphCache() const { _advances.clear(); }
    // The code points of UTF-8 text; invalid bytes are taken one by one as
    // Latin-1.
    static std::vector<unsigned long> codePoints(const std::string& text);
    // Width of the widest line and height of all lines ("\n" breaks lines),
    // in whole pixels.
    Size measure(const std::string& text) const;
    // An 8-bit coverage bitmap of the text, rows from the top, laid out in
    // width x height (the measured size when either is 0) with the
    // alignments. With wrap and a width, lines break at spaces to fit it;
    // what still does not fit is cut.
    std::vector<unsigned char> render(const std::string& text, int width, int height, TextHAlignment hAlign,
                                      TextVAlignment vAlign, Size* renderedSize, bool wrap = false) const;
    // The character's coverage on the font's atlas, rendered on first use
    // (its origin on the pen and the baseline, leaning right by slant pixels
    // per pixel above the baseline), then widened by embolden pixels: each
    // value the largest of itself and the embolden values left of it.
    const FontAtlas::Glyph& glyph(unsigned long codePoint, float slant, int embolden) const;
    // The atlas the glyphs are placed on, shared by the font's labels.
    FontAtlas* atlas() const { return _atlas; }
    // The underline's centre below the baseline and its thickness, in whole
    // pixels (the thickness at least 1).
    void underline(int* below, int* thickness) const;
    // The lines of the text, broken at spaces to fit maxWidth (when above 0).
    std::vector<std::string> wrappedLines(const std::string& text, int maxWidth) const;

private:
    FontFreeType() = default;
    // The face that draws the character: the font's own when it has the
    // glyph, else the first fallback face that has it, else the font's own.
    void* faceFor(unsigned long codePoint) const;
    // The fallback face of that index, opened on first need; null when its
    // file does not load.
    void* fallback(int index) const;
    std::vector<std::string> lines(const std::string& text) const;
    int lineWidth(const std::string& line) const;

    void* _library = nullptr;
    void* _face = nullptr;
    mutable void* _fallbacks[kFallbackCount] = {};
    mutable bool _fallbackTried[kFallbackCount] = {};
    unsigned int _pixelSize = 0;
    int _lineHeight = 0;
    int _ascender = 0;
    mutable std::unordered_map<unsigned long, long> _advances;
    // Placed glyphs by code point, slant (its bits) and embolden.
    struct GlyphKey {
        unsigned long codePoint;
        uint32_t slant;
        int embolden;
        bool operator==(const GlyphKey& o) const
        {
            return codePoint == o.codePoint && slant == o.slant && embolden == o.embolden;
        }
    };
    struct GlyphKeyHash {
        size_t operator()(const GlyphKey& k) const
        {
            return std::hash<unsigned long>()(k.codePoint * 31u + k.slant * 7u + static_cast<unsigned>(k.embolden));
        }
    };
    mutable std::unordered_map<GlyphKey, FontAtlas::Glyph, GlyphKeyHash> _glyphs;
    RefPtr<FontAtlas> _atlas;
};

} // namespace cc
