// The label widgets: a text in a system or TrueType font, a text drawn from
// a character map, and a bitmap-font text. Each shows one label renderer at
// its middle; the widget takes the label's size unless told to keep its own
// (then a text wraps in that area and the other two are scaled to it).
#pragma once

#include "2d/Label.h"
#include "ui/UIWidget.h"

#include <string>

namespace cc {
namespace ui {

// What the three label widgets share: the label renderer and its placement.
class LabelWidget : public Widget {
public:
    void setString(const std::string& text);
    const std::string& getString() const { return _labelRenderer->getString(); }
    ssize_t getStringLength() { return _labelRenderer->getStringLength(); }

    Size getVirtualRendererSize() const override { return _labelRenderer->getContentSize(); }
    Node* getVirtualRenderer() override { return _labelRenderer; }
    void ignoreContentAdaptWithSize(bool ignore) override;
    Label* getLabelRenderer() const { return _labelRenderer; }

protected:
    LabelWidget();
    // Widget::init, then the size of the (empty) label.
    bool initLabel();
    void onSizeChanged() override;
    // Takes the label's new size (when sized by it) and places the label.
    void updateRenderer();
    // Replaces the label renderer with a fresh one.
    void resetLabel();

    RefPtr<Label> _labelRenderer; // protected child, held
};

// A label widget whose text wraps in its size when it keeps one, with a text
// area and alignments: the text and the text field.
class TextAreaWidget : public LabelWidget {
public:
    // The size the label takes by itself, whatever the widget's size.
    Size getAutoRenderSize();
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return _labelRenderer->getDimensions(); }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return _labelRenderer->getHorizontalAlignment(); }
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const { return _labelRenderer->getVerticalAlignment(); }

protected:
    void onSizeChanged() override;
};

class Text : public TextAreaWidget {
public:
    enum class Type { SYSTEM, TTF };

    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);
    static Ref* createInstance();

    Text();
    bool init() override;
    // A font name naming an existing file is a TrueType font; any other
    // name is a system font.
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);

    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    Type getType() const { return _type; }

    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    void setTextColor(const Color4B& color) { _labelRenderer->setTextColor(color); }
    const Color4B& getTextColor() const { return _labelRenderer->getTextColor(); }

    void enableShadow(const Color4B& color = Color4B::BLACK, const Size& offset = Size(2, -2), int blurRadius = 0);
    void enableOutline(const Color4B& color, int outlineSize = 1);
    void enableGlow(const Color4B& color);
    void disableEffect();
    void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _labelRenderer->getLabelEffectType(); }
    Color4B getEffectColor() const { return Color4B(_labelRenderer->getEffectColor()); }
    int getOutlineSize() const { return static_cast<int>(_labelRenderer->getOutlineSize()); }
    bool isShadowEnabled() const { return _labelRenderer->isShadowEnabled(); }
    Color4B getShadowColor() const { return Color4B(_labelRenderer->getShadowColor()); }
    Size getShadowOffset() const { return _labelRenderer->getShadowOffset(); }
    float getShadowBlurRadius() const { return _labelRenderer->getShadowBlurRadius(); }
    Sprite* getLetter(int index) { return _labelRenderer->getLetter(index); }

    // The zoom of the label while pressed with the touch scale change on.
    static constexpr float kPressedScale = 1.1f;

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;

private:
    std::string _fontName; // the label's system font until set
    float _fontSize = 0.0f;
    Type _type = Type::SYSTEM;
    bool _touchScaleChangeEnabled = false;
};

class TextAtlas : public LabelWidget {
public:
    static TextAtlas* create();
    // The map's first cell shows the first character of `startCharMap`.
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    static Ref* createInstance();

    bool init() override;
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    ResourceData getRenderFile();
    // Takes the label's size again after a change made to it directly.
    void adaptRenderers() { updateRenderer(); }

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    std::string _charMapFile;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
};

class TextBMFont : public LabelWidget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);
    static Ref* createInstance();

    bool init() override;
    // A file that does not load leaves the font as it was.
    void setFntFile(const std::string& fntFile);
    ResourceData getRenderFile();
    // Drops the font and the text.
    void resetRender();

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    std::string _fntFile;
};

} // namespace ui
} // namespace cc
