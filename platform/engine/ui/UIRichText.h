// Rich text: a sequence of elements (texts in their own fonts, colours and
// effects, images, any node, line breaks) laid out into lines. Sized by
// what it lays out, it stays on one line but for its breaks; told to keep
// its own width, it wraps at it (per word or per character).
#pragma once

#include "2d/Label.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "ui/UIWidget.h"

#include <functional>
#include <string>

namespace cc {
namespace ui {

class RichElement : public Ref {
public:
    enum class Type { TEXT, IMAGE, CUSTOM, NEWLINE };

    RichElement() = default;
    bool init(int tag, const Color3B& color, GLubyte opacity);
    bool equalType(Type type) const { return _type == type; }
    void setColor(const Color3B& color) { _color = color; }
    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    GLubyte getOpacity() const { return _opacity; }

protected:
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color = Color3B::WHITE;
    GLubyte _opacity = 255;
};

class RichElementText : public RichElement {
public:
    // Text flags.
    enum : uint32_t {
        ITALIC = 1 << 0,
        BOLD = 1 << 1,
        UNDERLINE = 1 << 2,
        STRIKETHROUGH = 1 << 3,
        URL = 1 << 4, // a link: drawn in the anchor style of the rich text
        OUTLINE = 1 << 5,
        SHADOW = 1 << 6,
        GLOW = 1 << 7,
    };

    RichElementText() { _type = Type::TEXT; }
    static RichElementText* create(int tag, const Color3B& color, GLubyte opacity, const std::string& text,
                                   const std::string& fontName, float fontSize, uint32_t flags = 0,
                                   const std::string& url = "", const Color3B& outlineColor = Color3B::WHITE,
                                   int outlineSize = -1, const Color3B& shadowColor = Color3B::BLACK,
                                   const Size& shadowOffset = Size(2.0f, -2.0f), int shadowBlurRadius = 0,
                                   const Color3B& glowColor = Color3B::WHITE);
    bool init(int tag, const Color3B& color, GLubyte opacity, const std::string& text, const std::string& fontName,
              float fontSize, uint32_t flags, const std::string& url, const Color3B& outlineColor = Color3B::WHITE,
              int outlineSize = -1, const Color3B& shadowColor = Color3B::BLACK,
              const Size& shadowOffset = Size(2.0f, -2.0f), int shadowBlurRadius = 0,
              const Color3B& glowColor = Color3B::WHITE);

    std::string _text;
    std::string _fontName;
    float _fontSize = 0.0f;
    uint32_t _flags = 0;
    std::string _url;
    Color3B _outlineColor = Color3B::WHITE;
    int _outlineSize = -1;
    Color3B _shadowColor = Color3B::BLACK;
    Size _shadowOffset = Size(2.0f, -2.0f);
    int _shadowBlurRadius = 0;
    Color3B _glowColor = Color3B::WHITE;
};

class RichElementImage : public RichElement {
public:
    RichElementImage() { _type = Type::IMAGE; }
    static RichElementImage* create(int tag, const Color3B& color, GLubyte opacity, const std::string& filePath,
                                    const std::string& url = "",
                                    Widget::TextureResType texType = Widget::TextureResType::LOCAL);
    bool init(int tag, const Color3B& color, GLubyte opacity, const std::string& filePath,
              const std::string& url = "", Widget::TextureResType texType = Widget::TextureResType::LOCAL);
    // A width or height above 0 scales the image to it.
    void setWidth(int width) { _width = width; }
    void setHeight(int height) { _height = height; }
    void setUrl(const std::string& url) { _url = url; }

    std::string _filePath;
    std::string _url;
    Widget::TextureResType _textureType = Widget::TextureResType::LOCAL;
    int _width = -1;
    int _height = -1;
};

class RichElementCustomNode : public RichElement {
public:
    RichElementCustomNode() { _type = Type::CUSTOM; }
    static RichElementCustomNode* create(int tag, const Color3B& color, GLubyte opacity, Node* customNode);
    bool init(int tag, const Color3B& color, GLubyte opacity, Node* customNode);

    RefPtr<Node> _customNode;
};

class RichElementNewLine : public RichElement {
public:
    RichElementNewLine() { _type = Type::NEWLINE; }
    static RichElementNewLine* create(int tag, const Color3B& color, GLubyte opacity);
};

class RichText : public Widget {
public:
    enum WrapMode { PER_WORD, PER_CHARACTER };
    enum class HorizontalAlignment { LEFT, CENTER, RIGHT };

    // The keys of the defaults (docs/ui-module.md).
    static const char* const kVerticalSpace;
    static const char* const kWrapMode;
    static const char* const kHorizontalAlignment;
    static const char* const kFontColor;
    static const char* const kFontSize;
    static const char* const kFontFace;
    static const char* const kAnchorFontColor;
    static const char* const kAnchorBold;
    static const char* const kAnchorItalic;
    static const char* const kAnchorDel;
    static const char* const kAnchorUnderline;
    static const char* const kAnchorOutline;
    static const char* const kAnchorOutlineColor;
    static const char* const kAnchorOutlineSize;
    static const char* const kAnchorShadow;
    static const char* const kAnchorShadowColor;
    static const char* const kAnchorShadowOffsetWidth;
    static const char* const kAnchorShadowOffsetHeight;
    static const char* const kAnchorShadowBlurRadius;
    static const char* const kAnchorGlow;
    static const char* const kAnchorGlowColor;

    using OpenUrlHandler = std::function<void(const std::string& url)>;

    static RichText* create();
    // Null when the text is not well-formed XML.
    static RichText* createWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                                   const OpenUrlHandler& handleOpenUrl = nullptr);
    // The elements of the XML text (docs/ui-module.md) after the ones the
    // rich text has; false, and nothing added, for a text that is not
    // well-formed.
    bool initWithXML(const std::string& xml, const ValueMap& defaults = ValueMap(),
                     const OpenUrlHandler& handleOpenUrl = nullptr);

    RichText();
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    const Vector<RichElement*>& getElements() const { return _richElements; }

    void setVerticalSpace(float space);
    void setWrapMode(WrapMode mode);
    WrapMode getWrapMode() const;
    void setHorizontalAlignment(HorizontalAlignment alignment);
    HorizontalAlignment getHorizontalAlignment() const;
    void setFontColor(const std::string& color);
    std::string getFontColor();
    Color3B getFontColor3B();
    void setFontSize(float size);
    float getFontSize();
    void setFontFace(const std::string& face);
    std::string getFontFace();
    void setAnchorFontColor(const std::string& color);
    std::string getAnchorFontColor();
    Color3B getAnchorFontColor3B();
    void setAnchorTextBold(bool enable);
    bool isAnchorTextBoldEnabled();
    void setAnchorTextItalic(bool enable);
    bool isAnchorTextItalicEnabled();
    void setAnchorTextDel(bool enable);
    bool isAnchorTextDelEnabled();
    void setAnchorTextUnderline(bool enable);
    bool isAnchorTextUnderlineEnabled();
    void setAnchorTextOutline(bool enable, const Color3B& outlineColor = Color3B::WHITE, int outlineSize = -1);
    bool isAnchorTextOutlineEnabled();
    Color3B getAnchorTextOutlineColor3B();
    int getAnchorTextOutlineSize();
    void setAnchorTextShadow(bool enable, const Color3B& shadowColor = Color3B::BLACK,
                             const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    bool isAnchorTextShadowEnabled();
    Color3B getAnchorTextShadowColor3B();
    Size getAnchorTextShadowOffset();
    int getAnchorTextShadowBlurRadius();
    void setAnchorTextGlow(bool enable, const Color3B& glowColor = Color3B::WHITE);
    bool isAnchorTextGlowEnabled();
    Color3B getAnchorTextGlowColor3B();
    // Entries of known keys replace the current values; others are kept too.
    void setDefaults(const ValueMap& defaults);
    ValueMap getDefaults() const { return _defaults; }

    // "#RRGGBB" (case does not matter; "#RRGGBBAA" gives its colour part);
    // white for a text of another form.
    Color3B color3BWithString(const std::string& color);
    // "#rrggbb" and "#rrggbbaa".
    std::string stringWithColor3B(const Color3B& color);
    std::string stringWithColor4B(const Color4B& color);

    // Hands the address to the open-URL handler, or without one to the
    // application.
    void openUrl(const std::string& url);

    // Lays the elements out now (drawing does it after a change).
    void formatText();
    // The nodes of the last layout, in element order.
    const Vector<Node*>& getItemList() const { return _itemList; }
    // The size of the last layout.
    const Size& getRenderSize() const { return _renderSize; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Widget* createCloneInstance() override;
    void onSizeChanged() override { _formatTextDirty = true; }

private:
    class Layouter;
    bool boolDefault(const char* key) const;
    int intDefault(const char* key, int fallback) const;
    float floatDefault(const char* key, float fallback) const;
    std::string stringDefault(const char* key, const std::string& fallback) const;
    void setDefault(const char* key, const Value& value);

    OpenUrlHandler _handleOpenUrl;
    Vector<RichElement*> _richElements;
    // Notes an element's custom node as held; false (logged) for one that
    // would hold the rich text.
    bool keepsElement(RichElement* element);
    Vector<Node*> _itemList;
    Size _renderSize;
    ValueMap _defaults;
    bool _formatTextDirty = true;
};

} // namespace ui
} // namespace cc
