// The configuration of a TrueType label. The custom glyph set is held as a
// copy of its text, never as a pointer into someone else's buffer.
#pragma once

#include <string>

namespace cc {

enum class GlyphCollection { DYNAMIC, NEHE, ASCII, CUSTOM };

struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    std::string customGlyphs;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;

    TTFConfig() = default;
    TTFConfig(const std::string& filePath, float size = 12.0f, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* custom = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphCollection), customGlyphs(custom ? custom : ""),
          distanceFieldEnabled(useDistanceField), outlineSize(outline)
    {
    }
};

} // namespace cc
