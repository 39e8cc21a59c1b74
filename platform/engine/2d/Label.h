// The label and its letters. Real so far: a label holding its text, system
// font name and size or TrueType configuration (its font file must exist),
// dimensions and alignments. Simplified: no glyphs are measured or drawn yet,
// so the content size stays the dimensions given (zero without them).
#pragma once

#include <string>

#include "2d/Sprite.h"
#include "records/TTFConfig.h"
#include "records/TextAlignment.h"

namespace cc {

class Label : public Node {
public:
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    // TrueType labels: null when the font file is not found.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);

    Label();

    const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    CC_FIELD(int, _maxLineWidth, MaxLineWidth, 0)

    virtual void setString(const std::string& text) { _text = text; }
    virtual const std::string& getString() const { return _text; }

    CC_FIELD_REF(std::string, _systemFont, SystemFontName, {})
    CC_FIELD(float, _systemFontSize, SystemFontSize, 12.0f)
    CC_FIELD(TextHAlignment, _hAlignment, HorizontalAlignment, TextHAlignment::LEFT)
    CC_FIELD(TextVAlignment, _vAlignment, VerticalAlignment, TextVAlignment::TOP)

    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _dimensions; }
    std::string getDescription() const override;

protected:
    std::string _text;
    Size _dimensions;
    TTFConfig _ttfConfig;
};

class LabelLetter : public Sprite {};

} // namespace cc
