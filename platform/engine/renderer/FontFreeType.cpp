#include "renderer/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Utf8.h"
#include "platform/FileUtils.h"

namespace cc {

namespace {

FT_Face faceOf(void* face) { return static_cast<FT_Face>(face); }

} // namespace

std::vector<unsigned long> FontFreeType::codePoints(const std::string& text)
{
    std::vector<unsigned long> out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        if (utf8::next(text.data(), text.size(), i, cp) != utf8::Step::Character)
            cp = utf8::kReplacement;
        out.push_back(cp);
    }
    return out;
}
const char* const FontFreeType::kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const FontFreeType::kFallbackFontFiles[kFallbackCount] = {
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/truetype/alee/Guseul.ttf",
};

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize)
{
    if (!(fontSize >= 1.0f) || fontSize > 4096.0f)
        return nullptr;
    auto* font = new FontFreeType();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        delete font;
        return nullptr;
    }
    font->_library = library;
    FT_Face face = nullptr;
    const std::string path = fontName.empty() ? "" : FileUtils::getInstance()->fullPathForFilename(fontName);
    if (path.empty() || FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        if (FT_New_Face(library, kDefaultFontFile, 0, &face) != 0) {
            delete font;
            return nullptr;
        }
    }
    font->_face = face;
    font->_atlas = new FontAtlas();
    font->_atlas->release(); // the RefPtr holds it
    font->_pixelSize = static_cast<unsigned int>(std::lround(fontSize));
    FT_Set_Pixel_Sizes(face, 0, font->_pixelSize);
    font->_lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    font->_ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    return font;
}

FontFreeType::~FontFreeType()
{
    for (void* face : _fallbacks)
        if (face)
            FT_Done_Face(faceOf(face));
    if (_face)
        FT_Done_Face(faceOf(_face));
    if (_library)
        FT_Done_FreeType(static_cast<FT_Library>(_library));
}

std::vector<std::string> FontFreeType::lines(const std::string& text) const
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::vector<std::string> FontFreeType::wrappedLines(const std::string& text, int maxWidth) const
{
    std::vector<std::string> out;
    for (const std::string& line : lines(text)) {
        if (maxWidth <= 0 || lineWidth(line) <= maxWidth) {
            out.push_back(line);
            continue;
        }
        std::string current;
        for (size_t pos = 0;;) {
            const size_t space = line.find(' ', pos);
            const std::string word = line.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
            const std::string candidate = current.empty() ? word : current + " " + word;
            if (!current.empty() && lineWidth(candidate) > maxWidth) {
                out.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            if (space == std::string::npos)
                break;
            pos = space + 1;
        }
        out.push_back(current);
    }
    return out;
}

namespace {

// Hangul jamo, compatibility jamo, the jamo extensions, the syllables and
// the half-width forms.
bool isHangul(unsigned long cp)
{
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xA960 && cp <= 0xA97F) ||
           (cp >= 0xAC00 && cp <= 0xD7FF) || (cp >= 0xFFA0 && cp <= 0xFFDC);
}

} // namespace

void* FontFreeType::fallback(int index) const
{
    if (!_fallbackTried[index]) {
        _fallbackTried[index] = true;
        FT_Face face = nullptr;
        if (FT_New_Face(static_cast<FT_Library>(_library), kFallbackFontFiles[index], 0, &face) == 0) {
            FT_Set_Pixel_Sizes(face, 0, _pixelSize);
            _fallbacks[index] = face;
        }
    }
    return _fallbacks[index];
}

void* FontFreeType::faceFor(unsigned long codePoint) const
{
    if (codePoint < 0x80 || FT_Get_Char_Index(faceOf(_face), codePoint) != 0)
        return _face;
    const bool hangul = isHangul(codePoint);
    for (int i = 0; i < kFallbackCount; ++i) {
        void* face = fallback(hangul ? kFallbackCount - 1 - i : i);
        if (face && FT_Get_Char_Index(faceOf(face), codePoint) != 0)
            return face;
    }
    return _face;
}

long FontFreeType::advance(unsigned long codePoint) const
{
    auto found = _advances.find(codePoint);
    if (found != _advances.end())
        return found->second;
    FT_Face face = faceOf(faceFor(codePoint));
    const long value = FT_Load_Char(face, codePoint, FT_LOAD_DEFAULT) == 0 ? face->glyph->advance.x : 0;
    _advances.emplace(codePoint, value);
    return value;
}

int FontFreeType::lineWidth(const std::string& line) const
{
    long total = 0;
    for (unsigned long cp : codePoints(line))
        total += advance(cp);
    return static_cast<int>((total + 63) >> 6);
}

namespace {

std::unordered_map<std::string, std::unique_ptr<FontFreeType>>& sharedFonts()
{
    static std::unordered_map<std::string, std::unique_ptr<FontFreeType>> fonts;
    return fonts;
}

} // namespace

FontFreeType* FontFreeType::shared(const std::string& fontName, float fontSize)
{
    if (!(fontSize >= 1.0f) || fontSize > 4096.0f)
        return nullptr;
    const std::string key = fontName + "\n" + std::to_string(std::lround(fontSize));
    auto& fonts = sharedFonts();
    auto found = fonts.find(key);
    if (found != fonts.end())
        return found->second.get();
    FontFreeType* font = create(fontName, fontSize);
    if (font)
        fonts.emplace(key, std::unique_ptr<FontFreeType>(font));
    return font;
}

Size FontFreeType::measure(const std::string& text) const
{
    int width = 0;
    const std::vector<std::string> all = lines(text);
    for (const std::string& line : all)
        width = std::max(width, lineWidth(line));
    return Size(static_cast<float>(width), static_cast<float>(_lineHeight * static_cast<int>(all.size())));
}

std::vector<unsigned char> FontFreeType::render(const std::string& text, int width, int height,
                                                TextHAlignment hAlign, TextVAlignment vAlign,
                                                Size* renderedSize, bool wrap) const
{
    const Size measured = measure(text);
    if (width <= 0)
        width = static_cast<int>(measured.width);
    if (height <= 0)
        height = static_cast<int>(measured.height);
    width = std::min(width, 8192);
    height = std::min(height, 8192);
    if (renderedSize)
        *renderedSize = Size(static_cast<float>(width), static_cast<float>(height));
    std::vector<unsigned char> bitmap(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const std::vector<std::string> all = wrap ? wrappedLines(text, width) : lines(text);
    const int textHeight = _lineHeight * static_cast<int>(all.size());
    int top = vAlign == TextVAlignment::TOP ? 0
              : vAlign == TextVAlignment::CENTER ? (height - textHeight) / 2
                                                 : height - textHeight;
    for (const std::string& line : all) {
        const int w = lineWidth(line);
        int penX = hAlign == TextHAlignment::LEFT ? 0 : hAlign == TextHAlignment::CENTER ? (width - w) / 2 : width - w;
        const int baseline = top + _ascender;
        for (unsigned long cp : codePoints(line)) {
            FT_Face face = faceOf(faceFor(cp));
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            for (unsigned int row = 0; row < g->bitmap.rows; ++row) {
                const int y = baseline - g->bitmap_top + static_cast<int>(row);
                if (y < 0 || y >= height)
                    continue;
                for (unsigned int col = 0; col < g->bitmap.width; ++col) {
                    const int x = penX + g->bitmap_left + static_cast<int>(col);
                    if (x < 0 || x >= width)
                        continue;
                    unsigned char& out = bitmap[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
                    out = std::max(out, g->bitmap.buffer[row * static_cast<unsigned int>(g->bitmap.pitch) + col]);
                }
            }
            penX += static_cast<int>(g->advance.x >> 6);
        }
        top += _lineHeight;
    }
    return bitmap;
}

const FontAtlas::Glyph& FontFreeType::glyph(unsigned long codePoint, float slant, int embolden) const
{
    embolden = std::clamp(embolden, 0, 8);
    uint32_t slantBits = 0;
    std::memcpy(&slantBits, &slant, sizeof slantBits);
    const GlyphKey key{codePoint, slantBits, embolden};
    auto found = _glyphs.find(key);
    if (found != _glyphs.end())
        return found->second;
    FT_Face face = faceOf(faceFor(codePoint));
    // A shear about the baseline: x grows by slant times the height.
    FT_Matrix shear = {0x10000, static_cast<FT_Fixed>(std::lround(slant * 65536.0f)), 0, 0x10000};
    if (slant != 0.0f)
        FT_Set_Transform(face, &shear, nullptr);
    const bool loaded = FT_Load_Char(face, codePoint, FT_LOAD_RENDER) == 0;
    if (slant != 0.0f)
        FT_Set_Transform(face, nullptr, nullptr);
    FontAtlas::Glyph placed;
    if (loaded) {
        const FT_GlyphSlot g = face->glyph;
        const int high = static_cast<int>(g->bitmap.rows), source = static_cast<int>(g->bitmap.width);
        const int wide = source > 0 ? source + embolden : 0;
        std::vector<unsigned char> coverage(static_cast<size_t>(wide) * static_cast<size_t>(high), 0);
        for (int row = 0; row < high; ++row) {
            const unsigned char* in = g->bitmap.buffer + static_cast<ptrdiff_t>(row) * g->bitmap.pitch;
            unsigned char* out = coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(wide);
            for (int x = 0; x < wide; ++x)
                for (int k = 0; k <= embolden; ++k)
                    if (x - k >= 0 && x - k < source)
                        out[x] = std::max(out[x], in[x - k]);
        }
        placed = _atlas->add(coverage.data(), wide, high, g->bitmap_left, g->bitmap_top);
    }
    return _glyphs.emplace(key, placed).first->second;
}

void FontFreeType::underline(int* below, int* thickness) const
{
    FT_Face face = faceOf(_face);
    const FT_Fixed scale = face->size->metrics.y_scale;
    const long position = FT_MulFix(face->underline_position, scale);
    const long width = FT_MulFix(face->underline_thickness, scale);
    // 26.6 fixed point to pixels; the position is negative below the baseline.
    if (below)
        *below = static_cast<int>(std::lround(static_cast<double>(-position) / 64.0));
    if (thickness)
        *thickness = std::max(1, static_cast<int>(std::lround(static_cast<double>(width) / 64.0)));
}

} // namespace cc
