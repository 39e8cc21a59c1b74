// Text measured and drawn with FreeType: the font code of system-font text
// (Texture2D::initWithString) and of labels. A font name that resolves to a
// file through FileUtils is that file; any other name is the default face,
// DejaVu Sans from fonts-dejavu-core. A character the face lacks is taken,
// glyph by glyph, from the fallback faces: the default face, then Droid Sans
// Fallback (fonts-droid-fallback: Chinese, Japanese, Hangul jamo) and Guseul
// (fonts-alee: Hangul syllables and jamo, each syllable a square of one em
// that stays within a label line's ascent and descent).
// Cost: one FreeType library for the program; each font file read whole
// into memory once (the file's size: 760 KB for the default face, 4 MB for
// Droid Sans Fallback, 940 KB for Guseul) and given one face and one atlas,
// whatever the spelling of its path (files are known by device and inode
// with size and modification time: "dir//f", "dir/./f", "a/../a/dir/f" and
// a link to it are one file, a new file given a freed inode is another); the
// face reads from those bytes and is freed with its last font, so a file
// written over on disk changes nothing a label already shows, and a label
// made after it reads the new bytes; a
// font a FreeType size of its own (a few KB). The atlases' pages of all
// files together stay within one budget (FontAtlas::kMostPixels, 32 MiB):
// a file costs its bytes and a face while a label uses it, and its glyphs
// share that budget. A shared font is freed at the end of the frame its
// last label let it go. Main thread only.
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
    // Tried in this order, the two CJK faces in the reverse for Hangul:
    // Droid Sans Fallback has only the first Hangul syllable, and one word
    // keeps one face. The first is the default face.
    static constexpr int kFallbackCount = 3;
    static const char* const kFallbackFontFiles[kFallbackCount];

    // A font of the caller's own; null when neither the named font nor the
    // default face loads, or for a size below 1. A named file FreeType
    // cannot open is logged once, with FreeType's reason, and the default
    // face drawn instead.
    static FontFreeType* create(const std::string& fontName, float fontSize);
    ~FontFreeType();
    FontFreeType(const FontFreeType&) = delete;
    FontFreeType& operator=(const FontFreeType&) = delete;

    // The font of that name and size that labels share, with one more user
    // (null as for create). A font whose users all released it is freed at
    // the end of that frame, its atlas with it.
    static FontFreeType* acquire(const std::string& fontName, float fontSize);
    static void release(FontFreeType* font);
    // The shared font without a user: valid until the end of the frame.
    static FontFreeType* shared(const std::string& fontName, float fontSize);
    // Frees the shared fonts no one uses now.
    static void purgeUnused();
    // Shared fonts and open font files, for the memory a game pays.
    static size_t sharedCount();
    static size_t openFileCount();

    int getLineHeight() const { return _lineHeight; }
    int getAscender() const { return _ascender; }
    // The horizontal advance of one character in 26.6 fixed point (0 for a
    // character the face lacks); each character is loaded once.
    long advance(unsigned long codePoint) const;
    // Whether a face of the font (its own or a fallback) has the character.
    bool hasGlyph(unsigned long codePoint) const;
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
    // value the largest of itself and the embolden values left of it. Not
    // held: hold it (FontAtlas::hold) before the next glyph is asked for.
    FontAtlas::Slot* glyph(unsigned long codePoint, float slant, int embolden) const;
    // The atlas the glyphs are placed on, shared by the labels of every size
    // of the font's file.
    FontAtlas* atlas() const;
    // The underline's centre below the baseline and its thickness, in whole
    // pixels (the thickness at least 1).
    void underline(int* below, int* thickness) const;
    // The lines of the text, broken at spaces to fit maxWidth (when above 0).
    std::vector<std::string> wrappedLines(const std::string& text, int maxWidth) const;

private:
    FontFreeType() = default;
    // The index of the face that draws the character (0 the font's own,
    // then the fallbacks): the font's own when it has the glyph, else the
    // first fallback face that has it (a space or a digit as much as a
    // symbol), else the font's own. A control character is the font's own.
    int faceFor(unsigned long codePoint) const;
    // The face of that index at the font's size, made current; null for a
    // fallback whose file does not load.
    void* use(int index) const;
    std::vector<std::string> lines(const std::string& text) const;
    int lineWidth(const std::string& line) const;

    // The font's face and its fallbacks (each face names its file's entry):
    // files read once for the whole program, each with a size of this
    // font's own.
    mutable std::string _paths[1 + kFallbackCount];
    mutable void* _faces[1 + kFallbackCount] = {};
    mutable void* _sizes[1 + kFallbackCount] = {};
    mutable bool _tried[1 + kFallbackCount] = {};
    unsigned int _pixelSize = 0;
    int _lineHeight = 0;
    int _ascender = 0;
    int _users = 0;
    mutable std::unordered_map<unsigned long, long> _advances;
    mutable RefPtr<FontAtlas> _atlas;
};

} // namespace cc
