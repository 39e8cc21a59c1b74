/*
 * Runs a text field whose keyboard is operated by its host. Setters store a value and call
 * refreshLabels, which brings the text and placeholder labels up to date from the stored fields.
 * Editing goes through openKeyboard, editText and closeKeyboard; _editing guards all three, and
 * each passes its event names to the script handler through report. The background sprite has to
 * be in place first, since refreshLabels draws nothing without it.
 */
#include "ui/UIEditBox.h"

#include "base/ScriptSupport.h"
#include "renderer/FontFreeType.h"
#include "ui/UIImageLoad.h"

namespace cc {
namespace ui {

EditBox* EditBox::create(const Size& size, const std::string& normalImage, TextureResType texType)
{
    auto* box = new EditBox();
    if (box->initWithSizeAndBackgroundSprite(size, normalImage, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite)
{
    auto* box = new EditBox();
    if (box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        box->autorelease();
        // Takes only sprites that have no parent yet, hidden at first. The same sprite given
        // twice, or given as the background too, is skipped the second time because the box is
        // already its parent.
        for (auto [sprite, slot] : {std::pair{pressedSprite, &box->_pressedSprite},
                                    std::pair{disabledSprite, &box->_disabledSprite}}) {
            if (sprite && !sprite->getParent()) {
                *slot = sprite;
                sprite->setVisible(false);
                box->addProtectedChild(sprite, -1);
            }
        }
        // The call made during init came before these two sprites were there, so they still need
        // their size and position.
        box->placeBackground();
        return box;
    }
    delete box;
    return nullptr;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage,
                                              TextureResType texType)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    loadImage(sprite, normalImage, texType, Rect());
    return initWithSizeAndBackgroundSprite(size, sprite);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite)
{
    // A sprite that already has a parent is refused like a null one, and that includes the box's
    // present background.
    if (!normalSprite || normalSprite->getParent() || !Widget::init())
        return false;
    if (_backgroundSprite)
        removeProtectedChild(_backgroundSprite);
    // Has to be set before setContentSize, which sizes the background and builds the labels only
    // when there is one.
    _backgroundSprite = normalSprite;
    addProtectedChild(normalSprite, -1);
    setTouchEnabled(true);
    setContentSize(size);
    refreshLabels();
    return true;
}

void EditBox::registerScriptEditBoxHandler(int handler)
{
    // Without this check, registering the same handler again would release the very handler that
    // is to be kept.
    if (handler == _scriptEditBoxHandler)
        return;
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    if (_scriptEditBoxHandler == 0)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->releaseHandler(_scriptEditBoxHandler);
    // Cleared even when there is no engine, so a later call, such as the destructor's, does not
    // release the handler a second time. 0 stands for no handler.
    _scriptEditBoxHandler = 0;
}

void EditBox::setText(const char* text)
{
    _text = text ? text : "";
    // Counts characters and not bytes: with a maximum of 3, "abcde" becomes "abc".
    if (_maxLength > 0)
        _text = Helper::getSubStringOfUTF8String(_text, 0, static_cast<std::size_t>(_maxLength));
    refreshLabels();
}

void EditBox::setFont(const char* fontName, int fontSize)
{
    setFontName(fontName);
    setFontSize(fontSize);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    setPlaceholderFontName(fontName);
    setPlaceholderFontSize(fontSize);
}

void EditBox::setMaxLength(int maxLength)
{
    _maxLength = maxLength;
    // Setting the text again cuts it to the new limit. Raising the limit later does not bring back
    // what was cut.
    setText(_text.c_str());
}

void EditBox::touchDownAction(Ref*, TouchEventType controlEvent)
{
    if (controlEvent == TouchEventType::ENDED)
        openKeyboard();
}

void EditBox::releaseUpEvent()
{
    // The base class's release handling may lead to the box being removed, and the next call still
    // needs it.
    RefPtr<EditBox> keep(this);
    Widget::releaseUpEvent();
    touchDownAction(this, TouchEventType::ENDED);
}

void EditBox::report(const char* event)
{
    if (_scriptEditBoxHandler == 0)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    RefPtr<EditBox> keep(this); // the handler may remove the box
    HandlerEventData data(_scriptEditBoxHandler, event, this, "ccui.EditBox");
    ScriptEvent scriptEvent(ScriptEventKind::CommonEvent, &data);
    engine->dispatchScriptEvent(&scriptEvent);
}

void EditBox::openKeyboard()
{
    if (_editing)
        return;
    // Set before the report, so a handler that calls openKeyboard again causes no second "began"
    // and may already call editText.
    _editing = true;
    report("began");
}

void EditBox::editText(const std::string& text)
{
    if (!_editing)
        return;
    // Stored before the report, so the handler reads the text as cut: with a maximum of 3, "hello"
    // is reported when getText() gives "hel". The event is sent even if the text stays the same.
    setText(text.c_str());
    report("changed");
}

void EditBox::closeKeyboard()
{
    if (!_editing)
        return;
    _editing = false;
    report("ended");
    report("return");
}

void EditBox::setContentSize(const Size& size)
{
    // The base call comes first because both calls after it read _contentSize.
    Widget::setContentSize(size);
    placeBackground();
    refreshLabels();
}

void EditBox::refreshLabels()
{
    // Before init there is no box to draw in.
    if (!_backgroundSprite)
        return;
    for (RefPtr<Label>* slot : {&_textLabel, &_placeholderLabel}) {
        if (*slot)
            continue;
        Label* label = Label::create();
        // With the anchor at the corner, the position set below is the label's lower left corner.
        label->setAnchorPoint(Vec2::ZERO);
        label->enableWrap(false);
        *slot = label;
        addProtectedChild(label, 1);
    }
    std::string shown = _text;
    if (_inputFlag == InputFlag::PASSWORD) {
        shown.clear();
        // Counts code points, so a two-byte letter gives one bullet. Only the shown copy is
        // replaced; _text keeps the real characters.
        for (size_t i = FontFreeType::codePoints(_text).size(); i > 0; --i)
            shown += "\u25CF";
    }
    // A box 200 wide leaves 200 - 2 * 5 = 190 for the text; one 8 wide would give -2, which is
    // raised to 0.
    const float width = std::max(_contentSize.width - 2 * kTextPadding, 0.0f);
    auto show = [&](Label* label, const std::string& text, const std::string& font, int size, const Color4B& color) {
        label->setSystemFontName(font);
        label->setSystemFontSize(static_cast<float>(size > 0 ? size : kDefaultFontSize));
        label->setTextColor(color);
        label->setString(text);
        label->setDimensions(width, _contentSize.height);
        label->setAlignment(_alignment, TextVAlignment::CENTER);
        label->setPosition(kTextPadding, 0);
    };
    show(_textLabel, shown, _fontName, _fontSize, _fontColor);
    show(_placeholderLabel, _placeHolder, _placeholderFontName, _placeholderFontSize, _placeholderFontColor);
    // Goes by _text, so just one of the two labels is visible at a time.
    _textLabel->setVisible(!_text.empty());
    _placeholderLabel->setVisible(_text.empty());
}

void EditBox::placeBackground()
{
    // Sprites that were not given are skipped. In a box of 200 by 40 the others are placed at
    // (100, 20).
    for (Scale9Sprite* sprite : {_backgroundSprite.get(), _pressedSprite.get(), _disabledSprite.get()}) {
        if (!sprite)
            continue;
        sprite->setPreferredSize(_contentSize);
        sprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    }
}

Widget* EditBox::createCloneInstance() { return make<EditBox>(); }

void EditBox::copySpecialProperties(Widget* model)
{
    auto* box = dynamic_cast<EditBox*>(model);
    if (!box)
        return;
    // The fields are written directly, so the labels are refreshed once at the end and not for
    // each value. The text needs no cut, as the model already kept it within the same maximum. The
    // script handler is left out: each box releases the one it holds, so a shared one would be
    // released twice.
    _placeHolder = box->_placeHolder;
    _fontName = box->_fontName;
    _fontSize = box->_fontSize;
    _fontColor = box->_fontColor;
    _placeholderFontName = box->_placeholderFontName;
    _placeholderFontSize = box->_placeholderFontSize;
    _placeholderFontColor = box->_placeholderFontColor;
    _inputMode = box->_inputMode;
    _inputFlag = box->_inputFlag;
    _returnType = box->_returnType;
    _maxLength = box->_maxLength;
    _alignment = box->_alignment;
    _text = box->_text;
    refreshLabels();
}

} // namespace ui
} // namespace cc
