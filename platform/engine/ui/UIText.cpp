/*
 * Wraps a single label in each widget and keeps the widget's size and the label's placement in
 * step. Setters that can alter the label's size pass the value on and then call updateRenderer,
 * which takes the label's size if the widget is sized by it, then calls the virtual onSizeChanged
 * to place the label. That last step is where the classes differ: the base scales the label to a
 * size of the widget's own, while text areas wrap in it. Text also remembers its font name, size
 * and kind, because a name may mean a font file or a system font. The label is made in the
 * constructor, and the other methods use it without a null test.
 */
#include "ui/UIText.h"

#include "platform/FileUtils.h"
#include "ui/UIImageLoad.h"

namespace cc {
namespace ui {

// ---- LabelWidget

LabelWidget::LabelWidget()
{
    // Set directly, so a new widget is sized by its label from the start.
    _ignoreSize = true;
    resetLabel();
}

void LabelWidget::resetLabel()
{
    // Null on the first call, from the constructor; later calls must detach the old label before
    // the held reference is replaced.
    if (_labelRenderer)
        removeProtectedChild(_labelRenderer);
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, -1);
}

bool LabelWidget::initLabel()
{
    if (!Widget::init())
        return false;
    updateRenderer();
    return true;
}

void LabelWidget::setString(const std::string& text)
{
    _labelRenderer->setString(text);
    updateRenderer();
}

void LabelWidget::ignoreContentAdaptWithSize(bool ignore)
{
    Widget::ignoreContentAdaptWithSize(ignore);
    updateRenderer();
}

void LabelWidget::updateRenderer()
{
    // Names the ProtectedNode version to set the size directly, past any override in the widget
    // classes.
    if (_ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    // Called even if the size did not change: with a fixed widget size, new text still needs a new
    // scale or wrapping.
    onSizeChanged();
}

// Sized by the label: the label at scale 1; a size of its own: the label
// scaled to it.
void LabelWidget::onSizeChanged()
{
    // A 50 by 20 label in a widget of 100 by 30 is scaled by 2 and 1.5. An empty label has no size
    // to divide by and stays at 1.
    Size text = _labelRenderer->getContentSize();
    if (_ignoreSize || text.width <= 0 || text.height <= 0)
        _labelRenderer->setScale(1.0f);
    else
        _labelRenderer->setScale(_contentSize.width / text.width, _contentSize.height / text.height);
    _labelRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

// ---- TextAreaWidget

Size TextAreaWidget::getAutoRenderSize()
{
    // Copied by value, since the label's dimensions are zeroed next to lift the wrapping limits.
    // The natural size must be read before the area is put back.
    Size area = _labelRenderer->getDimensions();
    _labelRenderer->setDimensions(0, 0);
    Size size = _labelRenderer->getContentSize();
    _labelRenderer->setDimensions(area.width, area.height);
    return size;
}

void TextAreaWidget::setTextAreaSize(const Size& size)
{
    // Lasts while the widget is sized by its label; with a size of its own, updateRenderer sets
    // the dimensions back to the widget's size through onSizeChanged.
    _labelRenderer->setDimensions(size.width, size.height);
    updateRenderer();
}

void TextAreaWidget::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _labelRenderer->setHorizontalAlignment(alignment);
    updateRenderer();
}

void TextAreaWidget::setTextVerticalAlignment(TextVAlignment alignment)
{
    _labelRenderer->setVerticalAlignment(alignment);
    updateRenderer();
}

// A text keeping its own size wraps in it rather than being scaled.
void TextAreaWidget::onSizeChanged()
{
    if (!_ignoreSize)
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    // Also ends a pressed zoom if the text or size changes during a touch.
    _labelRenderer->setScale(1.0f);
    _labelRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

// ---- Text

Text* Text::create() { return make<Text>(); }

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize)
{
    auto* text = new Text();
    // Autoreleased once init succeeds, so a failed text can be deleted directly.
    if (text->init(textContent, fontName, fontSize)) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

Ref* Text::createInstance() { return create(); }

// The base constructor has already made the label, so its system font can be read here.
Text::Text() : _fontName(_labelRenderer->getSystemFontName()), _fontSize(_labelRenderer->getSystemFontSize()) {}

bool Text::init() { return initLabel(); }

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize)
{
    // Widget::init is enough here, as each setter below calls updateRenderer; the last one
    // measures the final text in its final font.
    if (!Widget::init())
        return false;
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

void Text::setFontSize(float size)
{
    // Remembered because setFontName puts it into the config when it loads a font file.
    _fontSize = size;
    if (_type == Type::TTF) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(size);
    }
    updateRenderer();
}

void Text::setFontName(const std::string& name)
{
    // From here on the flag means that the font file is in use: it turns false again if the label
    // refuses the config, and the name is then tried as a system font.
    bool file = !name.empty() && FileUtils::getInstance()->isFileExist(name);
    if (file) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        file = _labelRenderer->setTTFConfig(config);
    }
    if (!file) {
        _labelRenderer->setSystemFontName(name);
        // _type still holds the previous kind here, so this catches a label leaving a TrueType
        // font; it is updated just below.
        if (_type == Type::TTF)
            _labelRenderer->requestSystemFontRefresh();
    }
    _type = file ? Type::TTF : Type::SYSTEM;
    // The requested name is kept even if its file did not load, so a clone repeats the same
    // choice.
    _fontName = name;
    updateRenderer();
}

void Text::enableShadow(const Color4B& color, const Size& offset, int blurRadius)
{
    _labelRenderer->enableShadow(color, offset, blurRadius);
}

void Text::enableOutline(const Color4B& color, int outlineSize)
{
    // Unlike the shadow and the glow, an outline is followed by updateRenderer, so a widget sized
    // by its label takes the outlined size.
    _labelRenderer->enableOutline(color, outlineSize);
    updateRenderer();
}

void Text::enableGlow(const Color4B& color) { _labelRenderer->enableGlow(color); }

void Text::disableEffect()
{
    _labelRenderer->disableEffect();
    updateRenderer();
}

void Text::disableEffect(LabelEffect effect)
{
    _labelRenderer->disableEffect(effect);
    updateRenderer();
}

void Text::onPressStateChangedToNormal()
{
    // Returns to 1, the scale onSizeChanged gives a text at rest. Just the label is scaled, so the
    // widget's content size stays the same during a press.
    if (_touchScaleChangeEnabled)
        _labelRenderer->setScale(1.0f);
}

void Text::onPressStateChangedToPressed()
{
    if (_touchScaleChangeEnabled)
        _labelRenderer->setScale(kPressedScale);
}

Widget* Text::createCloneInstance() { return create(); }

void Text::copySpecialProperties(Widget* model)
{
    auto* text = dynamic_cast<Text*>(model);
    if (!text)
        return;
    // The font and layout come first and the string last, so the final measurement uses all of
    // them.
    setFontName(text->_fontName);
    setFontSize(text->_fontSize);
    setTextColor(text->getTextColor());
    setTextHorizontalAlignment(text->getTextHorizontalAlignment());
    setTextVerticalAlignment(text->getTextVerticalAlignment());
    setTextAreaSize(text->getTextAreaSize());
    setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
    setString(text->getString());
}

// ---- TextAtlas

TextAtlas* TextAtlas::create() { return make<TextAtlas>(); }

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap)
{
    TextAtlas* atlas = create();
    if (atlas)
        atlas->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return atlas;
}

Ref* TextAtlas::createInstance() { return create(); }

bool TextAtlas::init() { return initLabel(); }

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap)
{
    // Kept so that a clone can repeat the whole call and getRenderFile can name the map.
    _charMapFile = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // The first byte alone counts: "0" gives 48. Without the unsigned cast, a byte above 127 could
    // become negative where char is signed. An empty string starts the map at 0.
    int startChar = startCharMap.empty() ? 0 : static_cast<unsigned char>(startCharMap[0]);
    _labelRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startChar);
    setString(stringValue);
}

ResourceData TextAtlas::getRenderFile() { return resourceOf(_charMapFile, TextureResType::LOCAL); }

Widget* TextAtlas::createCloneInstance() { return create(); }

void TextAtlas::copySpecialProperties(Widget* model)
{
    if (auto* atlas = dynamic_cast<TextAtlas*>(model))
        setProperty(atlas->getString(), atlas->_charMapFile, atlas->_itemWidth, atlas->_itemHeight,
                    atlas->_startCharMap);
}

// ---- TextBMFont

TextBMFont* TextBMFont::create() { return make<TextBMFont>(); }

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile)
{
    TextBMFont* label = create();
    if (label) {
        // A font that fails to load is not reported: the label is still returned, with its text in
        // the font it had.
        label->setFntFile(fntFile);
        label->setString(text);
    }
    return label;
}

Ref* TextBMFont::createInstance() { return create(); }

bool TextBMFont::init() { return initLabel(); }

void TextBMFont::setFntFile(const std::string& fntFile)
{
    // An empty name does not reach the label. _fntFile changes after a successful load, so
    // getRenderFile and clones name the font in use.
    if (fntFile.empty() || !_labelRenderer->setBMFontFilePath(fntFile))
        return;
    _fntFile = fntFile;
    updateRenderer();
}

ResourceData TextBMFont::getRenderFile() { return resourceOf(_fntFile, TextureResType::LOCAL); }

void TextBMFont::resetRender()
{
    // The fresh label has neither font nor text, and the file name is cleared to match.
    // updateRenderer then centres it and resizes a widget sized by its label. Label pointers
    // obtained earlier no longer refer to the one shown.
    resetLabel();
    _fntFile.clear();
    updateRenderer();
}

Widget* TextBMFont::createCloneInstance() { return create(); }

void TextBMFont::copySpecialProperties(Widget* model)
{
    if (auto* label = dynamic_cast<TextBMFont*>(model)) {
        // A model without a font passes an empty name, which leaves this widget's font alone.
        setFntFile(label->_fntFile);
        setString(label->getString());
    }
}

} // namespace ui
} // namespace cc
