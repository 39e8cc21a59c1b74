// The two older label nodes, kept for old scripts. Each holds a Label child
// that does the layout (retained: a script may take it out of the children), and takes that label's size as its content size: the
// bitmap-font label (.fnt file, width to wrap at, alignment) and the
// system-font label (font name and size, dimensions, alignments, shadow,
// stroke and fill colour, kept as a font definition).
#pragma once

#include <string>

#include "2d/Label.h"
#include "2d/LabelProtocol.h"
#include "records/FontDefinition.h"

namespace cc {

// Keeps no text or layout settings of its own, just the font file name; the other getters read the
// inner label.
class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelBMFont* create();
    static LabelBMFont* create(const std::string& text, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    // Creates the inner label, so _label is set before any init and the forwarding methods need no
    // null check.
    LabelBMFont();
    // Returns false when the label refuses the font file; the text is then not set.
    bool initWithString(const std::string& text, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _label->getString(); }
    // Blending does not affect the layout, so the content size needs no update.
    void setBlendFunc(const BlendFunc& blendFunc) override { _label->setBlendFunc(blendFunc); }
    const BlendFunc& getBlendFunc() const override { return _label->getBlendFunc(); }
    // Reports no failure; compare getFntFile() afterwards to learn whether the file was accepted.
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }
    void setAlignment(TextHAlignment alignment);
    void setWidth(float width);
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    // The index goes to the label as it is, without a range check here.
    Sprite* getLetter(int index) { return _label->getLetter(index); }
    // Text or layout changed directly on this label bypasses follow(), so the node's content size
    // stays old until one of its own layout setters runs.
    Label* getLabel() const { return _label; }

protected:
    // Copies the label's content size to this node; call it after each change to the label's
    // layout.
    void follow();
    RefPtr<Label> _label;
    std::string _fntFile;
};

// The font definition is the master copy of the style, while the text and the blend function live
// in the label. Style set directly on getLabel() is overwritten by the next apply(), which even
// setString() triggers.
class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelTTF* create();
    // Left out, the horizontal alignment is CENTER here but LEFT in initWithString; create()
    // passes its own default on, so CENTER wins.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& text, const FontDefinition& definition);

    LabelTTF();
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& text, const FontDefinition& definition);
    void setTextDefinition(const FontDefinition& definition);
    // Returns a copy: editing it has no effect until it is handed to setTextDefinition().
    FontDefinition getTextDefinition() const { return _definition; }

    // updateTexture is ignored here and in the four methods below: the label takes the change at
    // once either way.
    void enableShadow(const Size& offset, float opacity, float blur, bool updateTexture = true);
    void disableShadow(bool updateTexture = true);
    void enableStroke(const Color3B& color, float size, bool updateTexture = true);
    void disableStroke(bool updateTexture = true);
    void setFontFillColor(const Color3B& color, bool updateTexture = true);

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _label->getString(); }
    void setBlendFunc(const BlendFunc& blendFunc) override { _label->setBlendFunc(blendFunc); }
    const BlendFunc& getBlendFunc() const override { return _label->getBlendFunc(); }
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return _definition._dimensions; }
    // Clamped to 0..kMostFontSize before it is stored.
    void setFontSize(float size);
    float getFontSize() const { return static_cast<float>(_definition._fontSize); }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _definition._fontName; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return _definition._alignment; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return _definition._vertAlignment; }
    void setFlippedX(bool flipped) { _flippedX = flipped; }
    void setFlippedY(bool flipped) { _flippedY = flipped; }
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }
    Label* getLabel() const { return _label; }

protected:
    // The label takes the definition; the node takes the label's size.
    void apply();
    RefPtr<Label> _label;
    // Holds what apply() sends to the label; a setter that writes here must call apply() for the
    // change to show.
    FontDefinition _definition;
    bool _flippedX = false;
    bool _flippedY = false;
};

} // namespace cc
