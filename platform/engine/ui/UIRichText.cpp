/*
 * Shows a flow of styled text, images, custom nodes and line breaks, built by hand or read from
 * XML. Elements are only descriptions: changes to the list or to the defaults set
 * _formatTextDirty, and the next visit runs formatText, which turns the elements into nodes.
 * Layouter breaks those nodes into lines and positions them from the top. The XML reader copies
 * font face, size and colour into each element as it parses, whereas the link settings are looked
 * up in _defaults at layout time.
 */
#include "ui/UIRichText.h"

#include "2d/Application.h"
#include "2d/Sprite.h"
#include "base/Utf8.h"
#include "platform/FileUtils.h"
#include "ui/UIImageLoad.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace cc {
namespace ui {

// ---- Elements

bool RichElement::init(int tag, const Color3B& color, GLubyte opacity)
{
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

namespace {

// Builds an element and hands it to the autorelease pool, so a caller that wants to keep it must
// retain it, for example by putting it in a Vector. A failing init deletes the object and gives
// null.
template <class T, class... Args>
T* createElement(Args&&... args)
{
    auto* element = new T();
    if (element->init(std::forward<Args>(args)...)) {
        element->autorelease();
        return element;
    }
    delete element;
    return nullptr;
}

} // namespace

RichElementText* RichElementText::create(int tag, const Color3B& color, GLubyte opacity, const std::string& text,
                                         const std::string& fontName, float fontSize, uint32_t flags,
                                         const std::string& url, const Color3B& outlineColor, int outlineSize,
                                         const Color3B& shadowColor, const Size& shadowOffset, int shadowBlurRadius,
                                         const Color3B& glowColor)
{
    return createElement<RichElementText>(tag, color, opacity, text, fontName, fontSize, flags, url, outlineColor,
                                          outlineSize, shadowColor, shadowOffset, shadowBlurRadius, glowColor);
}

bool RichElementText::init(int tag, const Color3B& color, GLubyte opacity, const std::string& text,
                           const std::string& fontName, float fontSize, uint32_t flags, const std::string& url,
                           const Color3B& outlineColor, int outlineSize, const Color3B& shadowColor,
                           const Size& shadowOffset, int shadowBlurRadius, const Color3B& glowColor)
{
    RichElement::init(tag, color, opacity);
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    _flags = flags;
    _url = url;
    _outlineColor = outlineColor;
    _outlineSize = outlineSize;
    _shadowColor = shadowColor;
    _shadowOffset = shadowOffset;
    _shadowBlurRadius = shadowBlurRadius;
    _glowColor = glowColor;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, GLubyte opacity,
                                           const std::string& filePath, const std::string& url,
                                           Widget::TextureResType texType)
{
    return createElement<RichElementImage>(tag, color, opacity, filePath, url, texType);
}

bool RichElementImage::init(int tag, const Color3B& color, GLubyte opacity, const std::string& filePath,
                            const std::string& url, Widget::TextureResType texType)
{
    RichElement::init(tag, color, opacity);
    _filePath = filePath;
    _url = url;
    _textureType = texType;
    return true;
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, GLubyte opacity,
                                                     Node* customNode)
{
    return createElement<RichElementCustomNode>(tag, color, opacity, customNode);
}

bool RichElementCustomNode::init(int tag, const Color3B& color, GLubyte opacity, Node* customNode)
{
    RichElement::init(tag, color, opacity);
    // Only remembered here; the node becomes a child when formatText places it.
    _customNode = customNode;
    return true;
}

RichElementNewLine* RichElementNewLine::create(int tag, const Color3B& color, GLubyte opacity)
{
    return createElement<RichElementNewLine>(tag, color, opacity);
}

// ---- RichText: defaults

const char* const RichText::kVerticalSpace = "verticalSpace";
const char* const RichText::kWrapMode = "wrapMode";
const char* const RichText::kHorizontalAlignment = "horizontalAlignment";
const char* const RichText::kFontColor = "fontColor";
const char* const RichText::kFontSize = "fontSize";
const char* const RichText::kFontFace = "fontFace";
const char* const RichText::kAnchorFontColor = "anchorFontColor";
const char* const RichText::kAnchorBold = "anchorBold";
const char* const RichText::kAnchorItalic = "anchorItalic";
const char* const RichText::kAnchorDel = "anchorDel";
const char* const RichText::kAnchorUnderline = "anchorUnderline";
const char* const RichText::kAnchorOutline = "anchorOutline";
const char* const RichText::kAnchorOutlineColor = "anchorOutlineColor";
const char* const RichText::kAnchorOutlineSize = "anchorOutlineSize";
const char* const RichText::kAnchorShadow = "anchorShadow";
const char* const RichText::kAnchorShadowColor = "anchorShadowColor";
const char* const RichText::kAnchorShadowOffsetWidth = "anchorShadowOffsetWidth";
const char* const RichText::kAnchorShadowOffsetHeight = "anchorShadowOffsetHeight";
const char* const RichText::kAnchorShadowBlurRadius = "anchorShadowBlurRadius";
const char* const RichText::kAnchorGlow = "anchorGlow";
const char* const RichText::kAnchorGlowColor = "anchorGlowColor";

RichText* RichText::create() { return make<RichText>(); }

RichText::RichText()
{
    // The widget starts out sized by its content, so nothing wraps until this is switched off and
    // a custom width is set.
    _ignoreSize = true;
    // These keys are also the ones a caller uses in the map given to setDefaults. Those beginning
    // with "anchor" affect only text that carries the URL flag.
    _defaults = ValueMap{
        {kVerticalSpace, Value(0.0f)},
        {kWrapMode, Value(static_cast<int>(PER_WORD))},
        {kHorizontalAlignment, Value(static_cast<int>(HorizontalAlignment::LEFT))},
        {kFontColor, Value("#ffffff")},
        {kFontSize, Value(12.0f)},
        {kFontFace, Value("DejaVu Sans")},
        {kAnchorFontColor, Value("#0000ff")},
        {kAnchorBold, Value(false)},
        {kAnchorItalic, Value(false)},
        {kAnchorDel, Value(false)},
        {kAnchorUnderline, Value(false)},
        {kAnchorOutline, Value(false)},
        {kAnchorOutlineColor, Value("#ffffff")},
        {kAnchorOutlineSize, Value(-1)},
        {kAnchorShadow, Value(false)},
        {kAnchorShadowColor, Value("#000000")},
        {kAnchorShadowOffsetWidth, Value(2.0f)},
        {kAnchorShadowOffsetHeight, Value(-2.0f)},
        {kAnchorShadowBlurRadius, Value(0)},
        {kAnchorGlow, Value(false)},
        {kAnchorGlowColor, Value("#ffffff")},
    };
}

// A missing key counts as false, while the number and text readers below take an explicit
// fallback.
bool RichText::boolDefault(const char* key) const
{
    auto it = _defaults.find(key);
    return it != _defaults.end() && it->second.asBool();
}

int RichText::intDefault(const char* key, int fallback) const
{
    auto it = _defaults.find(key);
    return it != _defaults.end() ? it->second.asInt() : fallback;
}

float RichText::floatDefault(const char* key, float fallback) const
{
    auto it = _defaults.find(key);
    return it != _defaults.end() ? it->second.asFloat() : fallback;
}

std::string RichText::stringDefault(const char* key, const std::string& fallback) const
{
    auto it = _defaults.find(key);
    return it != _defaults.end() ? it->second.asString() : fallback;
}

// Only marks the layout as stale, so a run of setters before the next visit costs a single layout.
void RichText::setDefault(const char* key, const Value& value)
{
    _defaults[key] = value;
    _formatTextDirty = true;
}

// Merges rather than replaces: a map holding just fontSize changes the size and leaves the other
// keys as they were.
void RichText::setDefaults(const ValueMap& defaults)
{
    for (const auto& entry : defaults)
        _defaults[entry.first] = entry.second;
    _formatTextDirty = true;
}

void RichText::setVerticalSpace(float space) { setDefault(kVerticalSpace, Value(space)); }
void RichText::setWrapMode(WrapMode mode) { setDefault(kWrapMode, Value(static_cast<int>(mode))); }
RichText::WrapMode RichText::getWrapMode() const
{
    // Any stored number other than PER_CHARACTER reads as PER_WORD, since the map can hold an
    // arbitrary value from the caller.
    return intDefault(kWrapMode, PER_WORD) == PER_CHARACTER ? PER_CHARACTER : PER_WORD;
}
void RichText::setHorizontalAlignment(HorizontalAlignment alignment)
{
    setDefault(kHorizontalAlignment, Value(static_cast<int>(alignment)));
}
RichText::HorizontalAlignment RichText::getHorizontalAlignment() const
{
    // Clamped before the cast because the map accepts any number: 7 becomes 2 and -3 becomes 0.
    return static_cast<HorizontalAlignment>(std::clamp(intDefault(kHorizontalAlignment, 0), 0, 2));
}
void RichText::setFontColor(const std::string& color) { setDefault(kFontColor, Value(color)); }
std::string RichText::getFontColor() { return stringDefault(kFontColor, "#ffffff"); }
Color3B RichText::getFontColor3B() { return color3BWithString(getFontColor()); }
void RichText::setFontSize(float size) { setDefault(kFontSize, Value(size)); }
float RichText::getFontSize() { return floatDefault(kFontSize, 12.0f); }
void RichText::setFontFace(const std::string& face) { setDefault(kFontFace, Value(face)); }
std::string RichText::getFontFace() { return stringDefault(kFontFace, ""); }
void RichText::setAnchorFontColor(const std::string& color) { setDefault(kAnchorFontColor, Value(color)); }
std::string RichText::getAnchorFontColor() { return stringDefault(kAnchorFontColor, "#0000ff"); }
Color3B RichText::getAnchorFontColor3B() { return color3BWithString(getAnchorFontColor()); }
void RichText::setAnchorTextBold(bool enable) { setDefault(kAnchorBold, Value(enable)); }
bool RichText::isAnchorTextBoldEnabled() { return boolDefault(kAnchorBold); }
void RichText::setAnchorTextItalic(bool enable) { setDefault(kAnchorItalic, Value(enable)); }
bool RichText::isAnchorTextItalicEnabled() { return boolDefault(kAnchorItalic); }
void RichText::setAnchorTextDel(bool enable) { setDefault(kAnchorDel, Value(enable)); }
bool RichText::isAnchorTextDelEnabled() { return boolDefault(kAnchorDel); }
void RichText::setAnchorTextUnderline(bool enable) { setDefault(kAnchorUnderline, Value(enable)); }
bool RichText::isAnchorTextUnderlineEnabled() { return boolDefault(kAnchorUnderline); }

void RichText::setAnchorTextOutline(bool enable, const Color3B& outlineColor, int outlineSize)
{
    setDefault(kAnchorOutline, Value(enable));
    // Colours are kept as text, the form a caller's map uses too, and parsed again by the getter;
    // (255, 128, 0) is stored as "#ff8000".
    setDefault(kAnchorOutlineColor, Value(stringWithColor3B(outlineColor)));
    setDefault(kAnchorOutlineSize, Value(outlineSize));
}
bool RichText::isAnchorTextOutlineEnabled() { return boolDefault(kAnchorOutline); }
Color3B RichText::getAnchorTextOutlineColor3B() { return color3BWithString(stringDefault(kAnchorOutlineColor, "")); }
int RichText::getAnchorTextOutlineSize() { return intDefault(kAnchorOutlineSize, -1); }

void RichText::setAnchorTextShadow(bool enable, const Color3B& shadowColor, const Size& offset, int blurRadius)
{
    setDefault(kAnchorShadow, Value(enable));
    setDefault(kAnchorShadowColor, Value(stringWithColor3B(shadowColor)));
    setDefault(kAnchorShadowOffsetWidth, Value(offset.width));
    setDefault(kAnchorShadowOffsetHeight, Value(offset.height));
    setDefault(kAnchorShadowBlurRadius, Value(blurRadius));
}
bool RichText::isAnchorTextShadowEnabled() { return boolDefault(kAnchorShadow); }
Color3B RichText::getAnchorTextShadowColor3B() { return color3BWithString(stringDefault(kAnchorShadowColor, "")); }
Size RichText::getAnchorTextShadowOffset()
{
    return Size(floatDefault(kAnchorShadowOffsetWidth, 2.0f), floatDefault(kAnchorShadowOffsetHeight, -2.0f));
}
int RichText::getAnchorTextShadowBlurRadius() { return intDefault(kAnchorShadowBlurRadius, 0); }

void RichText::setAnchorTextGlow(bool enable, const Color3B& glowColor)
{
    setDefault(kAnchorGlow, Value(enable));
    setDefault(kAnchorGlowColor, Value(stringWithColor3B(glowColor)));
}
bool RichText::isAnchorTextGlowEnabled() { return boolDefault(kAnchorGlow); }
Color3B RichText::getAnchorTextGlowColor3B() { return color3BWithString(stringDefault(kAnchorGlowColor, "")); }

// ---- Colour texts

namespace {

// Value of one hex digit in either case, so 'c' and 'C' both give 12; -1 marks any other
// character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Accepts a '#' followed by six or eight hex digits; the last two of eight are ignored because the
// result has no alpha. A wrong length, a missing '#' or a bad digit among the first six gives
// white. "#ff8000" gives (255, 128, 0).
Color3B RichText::color3BWithString(const std::string& color)
{
    if ((color.size() != 7 && color.size() != 9) || color[0] != '#')
        return Color3B::WHITE;
    GLubyte parts[3];
    for (int i = 0; i < 3; ++i) {
        // Part i sits at characters 1 + 2i and 2 + 2i; for i = 1 these are 3 and 4, and "80" there
        // gives 8 * 16 + 0 = 128.
        const int high = hexDigit(color[1 + 2 * i]);
        const int low = hexDigit(color[2 + 2 * i]);
        if (high < 0 || low < 0)
            return Color3B::WHITE;
        parts[i] = static_cast<GLubyte>(high * 16 + low);
    }
    return Color3B(parts[0], parts[1], parts[2]);
}

std::string RichText::stringWithColor3B(const Color3B& color)
{
    // Room for '#', six digits and the closing zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

std::string RichText::stringWithColor4B(const Color4B& color)
{
    // Two more than above for the alpha digits. color3BWithString reads this form back without the
    // alpha.
    char text[10];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", color.r, color.g, color.b, color.a);
    return text;
}

// A handler replaces the platform call completely and receives an empty address too; only the
// platform call is guarded against one.
void RichText::openUrl(const std::string& url)
{
    if (_handleOpenUrl)
        _handleOpenUrl(url);
    else if (!url.empty())
        Application::getInstance()->openURL(url);
}

// ---- XML

namespace {

// The style a text of the XML takes from the tags around it.
struct XmlStyle {
    // initWithXML fills face, size and colour from the defaults of the rich text; the remaining
    // fields start from the values given here until a tag changes them.
    std::string face;
    float size = 12.0f;
    Color3B color = Color3B::WHITE;
    uint32_t flags = 0;
    std::string url;
    Color3B outlineColor = Color3B::WHITE;
    int outlineSize = -1;
    Color3B shadowColor = Color3B::BLACK;
    Size shadowOffset = Size(2.0f, -2.0f);
    int shadowBlurRadius = 0;
    Color3B glowColor = Color3B::WHITE;
};

} // namespace

namespace {

// Walks the XML tree depth first and collects elements in document order. The result stays in
// _elements, and the owner serves only to parse colours, so the rich text's list is untouched
// while reading.
class RichXmlReader {
public:
    explicit RichXmlReader(RichText& owner) : _owner(owner) {}

    // Turns the children of one XML element into rich elements. Nodes that are neither text nor an
    // element, such as comments, are skipped.
    void read(const tinyxml2::XMLElement* parent, const XmlStyle& style)
    {
        for (const tinyxml2::XMLNode* node = parent->FirstChild(); node; node = node->NextSibling()) {
            if (const tinyxml2::XMLText* text = node->ToText()) {
                _elements.pushBack(RichElementText::create(
                    0, style.color, 255, text->Value(), style.face, style.size, style.flags, style.url,
                    style.outlineColor, style.outlineSize, style.shadowColor, style.shadowOffset,
                    style.shadowBlurRadius, style.glowColor));
            } else if (const tinyxml2::XMLElement* element = node->ToElement()) {
                readElement(element, style);
            }
        }
    }

    Vector<RichElement*> _elements;

private:
    // A missing attribute keeps the inherited colour, but a malformed one gives white, because the
    // parser does not report failure.
    Color3B colorOf(const tinyxml2::XMLElement* element, const Color3B& fallback)
    {
        const char* text = element->Attribute("color");
        return text ? _owner.color3BWithString(text) : fallback;
    }

    // The style is taken by value, so a tag changes it for its own children and not for what
    // follows. In bold "x" containing italic "y", followed by a plain "z", the y is bold and
    // italic while z has neither.
    void readElement(const tinyxml2::XMLElement* element, XmlStyle style)
    {
        const std::string name = element->Name();
        // A line break and an image return early: they become one element each, and anything
        // nested inside them is not read.
        if (name == "br") {
            _elements.pushBack(RichElementNewLine::create(0, style.color, 255));
            return;
        }
        if (name == "img") {
            const char* src = element->Attribute("src");
            RichElementImage* image = RichElementImage::create(0, style.color, 255, src ? src : "", style.url);
            // -1 stands for no given size; formatText scales an axis only when its value is above
            // zero.
            image->setWidth(element->IntAttribute("width", -1));
            image->setHeight(element->IntAttribute("height", -1));
            _elements.pushBack(image);
            return;
        }
        if (name == "font") {
            if (const char* face = element->Attribute("face"))
                style.face = face;
            // The size is absolute, not relative to the surrounding text; an absent or unreadable
            // attribute keeps the inherited one.
            style.size = element->FloatAttribute("size", style.size);
            style.color = colorOf(element, style.color);
        } else if (name == "b") {
            style.flags |= RichElementText::BOLD;
        } else if (name == "i") {
            style.flags |= RichElementText::ITALIC;
        } else if (name == "u") {
            style.flags |= RichElementText::UNDERLINE;
        } else if (name == "del") {
            style.flags |= RichElementText::STRIKETHROUGH;
        } else if (name == "a") {
            // The flag is set even without an href, so such text still gets the link look. An
            // inner link replaces the address of an outer one for its own content.
            style.flags |= RichElementText::URL;
            const char* href = element->Attribute("href");
            style.url = href ? href : "";
        } else if (name == "outline") {
            style.flags |= RichElementText::OUTLINE;
            style.outlineColor = colorOf(element, style.outlineColor);
            // Without a size attribute an outline inherits the size of the one around it, or -1
            // when there is none.
            style.outlineSize = element->IntAttribute("size", style.outlineSize);
        } else if (name == "shadow") {
            style.flags |= RichElementText::SHADOW;
            style.shadowColor = colorOf(element, style.shadowColor);
            style.shadowOffset = Size(element->FloatAttribute("offsetWidth", style.shadowOffset.width),
                                      element->FloatAttribute("offsetHeight", style.shadowOffset.height));
            style.shadowBlurRadius = element->IntAttribute("blurRadius", style.shadowBlurRadius);
        } else if (name == "glow") {
            style.flags |= RichElementText::GLOW;
            style.glowColor = colorOf(element, style.glowColor);
        }
        // Reached for unknown tags as well: they add no style, but their content is still shown.
        read(element, style);
    }

    RichText& _owner;
};

} // namespace

RichText* RichText::createWithXML(const std::string& xml, const ValueMap& defaults, const OpenUrlHandler& handleOpenUrl)
{
    RichText* rich = create();
    // Null when the XML does not parse; the object made above is then left to its existing owner.
    return rich && rich->initWithXML(xml, defaults, handleOpenUrl) ? rich : nullptr;
}

bool RichText::initWithXML(const std::string& xml, const ValueMap& defaults, const OpenUrlHandler& handleOpenUrl)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE); // text between tags that is only blanks is dropped
    // The added root lets the caller pass plain text or several tags side by side, where an XML
    // document needs a single top element.
    const std::string wrapped = "<root>" + xml + "</root>";
    if (document.Parse(wrapped.c_str(), wrapped.size()) != tinyxml2::XML_SUCCESS)
        return false;
    // Applied only after a successful parse, so bad XML leaves the object as it was, and before
    // the style is filled below, which reads the font values from these defaults.
    setDefaults(defaults);
    _handleOpenUrl = handleOpenUrl;
    XmlStyle style;
    // Copied into each text element, so a later setFontSize, setFontFace or setFontColor does not
    // restyle text that has already been read.
    style.face = getFontFace();
    style.size = getFontSize();
    style.color = getFontColor3B();
    RichXmlReader reader(*this);
    reader.read(document.RootElement(), style);
    for (RichElement* element : reader._elements)
        pushBackElement(element);
    return true;
}

// ---- Elements

namespace {

// The node of a custom-node element, which the rich text holds while the
// element is in its list.
Node* customNodeOf(const RichElement* element)
{
    // The type check makes the cast valid; a null element and the other types give null.
    return element && element->getType() == RichElement::Type::CUSTOM
               ? static_cast<const RichElementCustomNode*>(element)->_customNode.get()
               : nullptr;
}

} // namespace

// More than a test: on success it has already taken hold of a custom node, so the caller must put
// the element in the list, and the remove methods let go of the node again. A null element or a
// refused node leaves the list unchanged.
bool RichText::keepsElement(RichElement* element)
{
    if (!element)
        return false;
    Node* node = customNodeOf(element);
    if (node && !holdNode(node)) {
        log("RichText - a custom node that is the rich text itself or holds it: refused");
        return false;
    }
    return true;
}

void RichText::insertElement(RichElement* element, int index)
{
    if (!keepsElement(element))
        return;
    // An index outside the list goes to the nearer end: with three elements, 10 appends and -1
    // inserts at the front.
    _richElements.insert(std::clamp<ssize_t>(index, 0, _richElements.size()), element);
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element)
{
    if (!keepsElement(element))
        return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index)
{
    if (index < 0 || index >= _richElements.size())
        return;
    // The node must be fetched and let go before the erase, which may destroy the element that
    // refers to it.
    letGoNode(customNodeOf(_richElements.at(index)));
    _richElements.erase(index);
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element)
{
    // An element that is not in this list is ignored, so the node of a foreign element is not let
    // go by mistake.
    if (!element || !_richElements.contains(element))
        return;
    letGoNode(customNodeOf(element));
    _richElements.eraseObject(element);
    _formatTextDirty = true;
}

// ---- Layout

namespace {

// The text in pieces that a line may not split: words with the spaces after
// them, or single characters.
std::vector<std::string> pieces(const std::string& text, bool perCharacter)
{
    // Splitting "ab  cd e" by words gives "ab  ", "cd " and "e"; joined together, the pieces
    // always give back the input. Leading spaces form a piece of their own.
    std::vector<std::string> out;
    std::string piece;
    char32_t ignored;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        // Moves i past one whole character, so one that takes several bytes stays in a single
        // piece.
        utf8::next(text.data(), text.size(), i, ignored);
        piece.append(text, start, i - start);
        // A word ends at the last of its spaces, so a run of blanks stays with the word before it
        // and does not open the next line.
        const bool wordEnds = text[start] == ' ' && (i == text.size() || text[i] != ' ');
        if (perCharacter || wordEnds) {
            out.push_back(piece);
            piece.clear();
        }
    }
    // The last word has no space after it and is still waiting here.
    if (!piece.empty())
        out.push_back(piece);
    return out;
}

} // namespace

// Fills lines left to right; a node that does not fit the rest of a line
// (and is not the line's first) starts the next one.
class RichText::Layouter {
public:
    // Starts with one open line, so add can use the back of the list at once and place has at
    // least one line to count.
    Layouter(RichText& owner, float maxWidth) : _owner(owner), _maxWidth(maxWidth) { _lines.emplace_back(); }

    void add(Node* node)
    {
        // Uses the scaled width, since images get their requested size through the node scale.
        const float width = node->getContentSize().width * node->getScaleX();
        // With a limit of 100, a node of 40 after 70 opens a new line, while a node of 120 on an
        // empty line stays there and sticks out, as moving it would not help.
        if (_lineWidth > 0 && _lineWidth + width > _maxWidth)
            newLine();
        _lines.back().push_back(node);
        _lineWidth += width;
    }

    bool fits(float width) const { return _lineWidth + width <= _maxWidth; }
    // Judged by width, so a line holding only nodes of zero width still counts as empty.
    bool lineEmpty() const { return _lineWidth <= 0; }

    // The line being left may have no nodes; it stays in the list and shows as a blank line.
    void newLine()
    {
        _lines.emplace_back();
        _lineWidth = 0;
    }

    // Splits the text at line feeds, then joins as many pieces as fit into one label per line. It
    // continues on the current line, so text follows an earlier element directly.
    void addText(const RichElementText& element)
    {
        std::string pending;
        size_t start = 0;
        // The equal sign matters for text ending in a line feed: "a\n" gets a second, empty part
        // after the line is closed. "a\n\nb" gives three lines, the middle one blank.
        while (start <= element._text.size()) {
            const size_t lineFeed = element._text.find('\n', start);
            const std::string part = element._text.substr(start, lineFeed == std::string::npos ? std::string::npos
                                                                                                 : lineFeed - start);
            for (const std::string& piece : pieces(part, _owner.getWrapMode() == PER_CHARACTER)) {
                if (pending.empty()) {
                    // The first piece of a run moves to a new line if the rest of this one is too
                    // short. On an empty line it is taken even when too wide, so the loop still
                    // makes progress.
                    if (!lineEmpty() && !fits(measure(element, piece)))
                        newLine();
                    pending = piece;
                } else if (fits(measure(element, pending + piece))) {
                    pending += piece;
                } else {
                    // The line is full: what has been gathered becomes a label and the piece that
                    // did not fit begins the next line.
                    add(makeLabel(element, pending));
                    newLine();
                    pending = piece;
                }
            }
            // The remainder must be placed before the line feed opens a new line, or it would land
            // one line too low.
            if (!pending.empty())
                add(makeLabel(element, pending));
            pending.clear();
            if (lineFeed == std::string::npos)
                break;
            newLine();
            start = lineFeed + 1;
        }
    }

    // Places the lines from the top; answers the size they take.
    Size place(float verticalSpace, HorizontalAlignment alignment, float fixedWidth)
    {
        // The first pass finds each line's width and its tallest node, because the total height
        // has to be known before the top line can be placed.
        float widest = 0;
        std::vector<float> heights, widths;
        for (const auto& line : _lines) {
            float width = 0, height = 0;
            for (Node* node : line) {
                width += node->getContentSize().width * node->getScaleX();
                height = std::max(height, node->getContentSize().height * node->getScaleY());
            }
            // A blank line has no node to measure, so it takes the default font size as its
            // height.
            if (line.empty())
                height = _owner.getFontSize();
            widths.push_back(width);
            heights.push_back(height);
            widest = std::max(widest, width);
        }
        // Spacing goes between lines only. Heights 20 and 30 with a space of 5 give a total of 55;
        // the first line's bottom is at 35 and the second's at 0.
        float total = verticalSpace * static_cast<float>(_lines.size() - 1);
        for (float h : heights)
            total += h;
        // Lines are aligned within the fixed width when there is one, otherwise within the widest
        // line. In a width of 200, a line of 150 starts at 50 on the right setting and at 25 when
        // centred.
        const float width = fixedWidth > 0 ? fixedWidth : widest;
        float top = total;
        for (size_t i = 0; i < _lines.size(); ++i) {
            float x = 0;
            if (alignment == HorizontalAlignment::RIGHT)
                x = width - widths[i];
            else if (alignment == HorizontalAlignment::CENTER)
                x = (width - widths[i]) / 2;
            const float bottom = top - heights[i];
            for (Node* node : _lines[i]) {
                // Makes the position below mean the lower left corner, so nodes of different
                // heights share a bottom edge. This overwrites the anchor and position of custom
                // nodes too.
                node->setAnchorPoint(Vec2::ZERO);
                node->setPosition(x, bottom);
                x += node->getContentSize().width * node->getScaleX();
            }
            top = bottom - verticalSpace;
        }
        // The width is that of the widest line even when a fixed width was given; formatText then
        // uses only the height.
        return Size(widest, total);
    }

private:
    // Builds a complete styled label just to read its width. The result matches what is drawn, but
    // every fitting attempt costs a label, so long text makes a layout expensive.
    float measure(const RichElementText& element, const std::string& text)
    {
        return makeLabel(element, text)->getContentSize().width;
    }

    Label* makeLabel(const RichElementText& element, const std::string& text)
    {
        // A font name that exists as a file is loaded as TTF, any other is taken as a system font;
        // if the TTF label cannot be made, the system font is tried instead.
        const bool fontFile = FileUtils::getInstance()->isFileExist(element._fontName);
        Label* label = fontFile ? Label::createWithTTF(text, element._fontName, element._fontSize)
                                : Label::createWithSystemFont(text, element._fontName, element._fontSize);
        if (!label)
            label = Label::createWithSystemFont(text, element._fontName, element._fontSize);
        const bool link = (element._flags & RichElementText::URL) != 0;
        // A link takes the link colour from the defaults, so the element's own colour has no
        // effect on it; its opacity still counts.
        Color3B color = link ? _owner.getAnchorFontColor3B() : element.getColor();
        label->setTextColor(Color4B(color.r, color.g, color.b, element.getOpacity()));
        const uint32_t flags = element._flags;
        // For italic, bold, underline and strikethrough, the element's flag and the link setting
        // add up: either one is enough.
        if ((flags & RichElementText::ITALIC) || (link && _owner.isAnchorTextItalicEnabled()))
            label->enableItalics();
        if ((flags & RichElementText::BOLD) || (link && _owner.isAnchorTextBoldEnabled()))
            label->enableBold();
        if ((flags & RichElementText::UNDERLINE) || (link && _owner.isAnchorTextUnderlineEnabled()))
            label->enableUnderline();
        if ((flags & RichElementText::STRIKETHROUGH) || (link && _owner.isAnchorTextDelEnabled()))
            label->enableStrikethrough();
        // Outline, shadow and glow carry parameters, so only one source can apply. An enabled link
        // setting wins over the element's own effect, which is used when the link setting is off
        // or the text is no link.
        if (link && _owner.isAnchorTextOutlineEnabled())
            label->enableOutline(Color4B(_owner.getAnchorTextOutlineColor3B()), _owner.getAnchorTextOutlineSize());
        else if (flags & RichElementText::OUTLINE)
            label->enableOutline(Color4B(element._outlineColor), element._outlineSize);
        if (link && _owner.isAnchorTextShadowEnabled())
            label->enableShadow(Color4B(_owner.getAnchorTextShadowColor3B()), _owner.getAnchorTextShadowOffset(),
                                _owner.getAnchorTextShadowBlurRadius());
        else if (flags & RichElementText::SHADOW)
            label->enableShadow(Color4B(element._shadowColor), element._shadowOffset, element._shadowBlurRadius);
        if (link && _owner.isAnchorTextGlowEnabled())
            label->enableGlow(Color4B(_owner.getAnchorTextGlowColor3B()));
        else if (flags & RichElementText::GLOW)
            label->enableGlow(Color4B(element._glowColor));
        return label;
    }

public:
    // Read by formatText after place to attach the nodes in line order.
    std::vector<std::vector<Node*>> _lines;

private:
    RichText& _owner;
    float _maxWidth;
    float _lineWidth = 0;
};

// Rebuilds all nodes from the elements. The old ones are detached first, then the elements are fed
// to the layouter, the lines are placed, and only then are the nodes added as protected children.
void RichText::formatText()
{
    _formatTextDirty = false;
    // Besides clearing the old labels and sprites, this frees the custom nodes of the last layout
    // from their parent, without which the parent check further down would leave them out.
    for (Node* node : _itemList)
        removeProtectedChild(node);
    _itemList.clear();
    // Wrapping needs a width of the caller's choosing. Otherwise the limit is the largest float,
    // and only line feeds and new-line elements break a line.
    const bool wrap = !_ignoreSize && _customSize.width > 0;
    Layouter layouter(*this, wrap ? _customSize.width : std::numeric_limits<float>::max());
    for (RichElement* element : _richElements) {
        switch (element->getType()) {
        case RichElement::Type::TEXT:
            layouter.addText(*static_cast<RichElementText*>(element));
            break;
        case RichElement::Type::IMAGE: {
            auto* image = static_cast<RichElementImage*>(element);
            Sprite* sprite = Sprite::create();
            // An image that cannot be loaded is left out and takes no room.
            if (!loadImage(sprite, image->_filePath, image->_textureType))
                break;
            const Size size = sprite->getContentSize();
            // Each axis is scaled on its own: a picture 50 wide with a requested width of 100 gets
            // a scale of 2, and its height stays as it is unless given as well. The size check
            // avoids a division by zero.
            if (image->_width > 0 && size.width > 0)
                sprite->setScaleX(static_cast<float>(image->_width) / size.width);
            if (image->_height > 0 && size.height > 0)
                sprite->setScaleY(static_cast<float>(image->_height) / size.height);
            sprite->setColor(image->getColor());
            sprite->setOpacity(image->getOpacity());
            layouter.add(sprite);
            break;
        }
        case RichElement::Type::CUSTOM: {
            Node* node = static_cast<RichElementCustomNode*>(element)->_customNode;
            // A custom node that already sits under another parent is skipped, since a node can
            // have only one.
            if (node && !node->getParent())
                layouter.add(node);
            break;
        }
        case RichElement::Type::NEWLINE:
            layouter.newLine();
            break;
        }
    }
    _renderSize = layouter.place(floatDefault(kVerticalSpace, 0.0f), getHorizontalAlignment(),
                                 wrap ? _customSize.width : 0.0f);
    for (const auto& line : layouter._lines) {
        for (Node* node : line) {
            // Protected children are kept apart from those a caller adds; _itemList records them
            // so that the next layout can remove exactly these.
            addProtectedChild(node, 0);
            _itemList.pushBack(node);
        }
    }
    // When wrapping, the caller's width is kept and only the height follows the text; otherwise
    // both come from the content. The qualified call goes straight to ProtectedNode and so
    // bypasses overrides in the classes derived from it.
    ProtectedNode::setContentSize(wrap ? Size(_customSize.width, _renderSize.height) : _renderSize);
}

void RichText::ignoreContentAdaptWithSize(bool ignore)
{
    Widget::ignoreContentAdaptWithSize(ignore);
    // Whether lines wrap depends on this setting, so the old layout no longer holds.
    _formatTextDirty = true;
}

void RichText::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Layout is put off until drawing, so after a change the size set by formatText is still that
    // of the previous layout until the next visit.
    if (_formatTextDirty)
        formatText();
    Widget::visit(renderer, parentTransform, parentFlags);
}

Widget* RichText::createCloneInstance() { return create(); }

} // namespace ui
} // namespace cc
