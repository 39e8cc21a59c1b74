/*
 * Keeps the text and the cursor as the field's state and redraws the label from them after each
 * change. Input comes in through attachWithIME, insertText, deleteBackward and didNotSelectSelf;
 * inserting and deleting do nothing until the field is attached. Each of these changes the state,
 * redraws and raises its flag before it reports, so the listener sees the finished state. Lengths
 * and cursor positions count characters, and prefixBytes turns them into byte offsets wherever a
 * string is cut.
 */
#include "ui/UITextField.h"

#include "base/Utf8.h"

#include <algorithm>

namespace cc {
namespace ui {

namespace {

int characterCount(const std::string& text) { return static_cast<int>(utf8::characterCount(text)); }

// The bytes of the first `count` characters (all of them when count < 0).
std::size_t prefixBytes(const std::string& text, int count)
{
    std::size_t at = 0;
    char32_t ignored;
    // A negative count never equals seen, so the loop then runs to the end. For a one-byte
    // character followed by a three-byte one, count 1 gives 1 and count 2 gives 4.
    for (int seen = 0; at < text.size() && seen != count; ++seen)
        utf8::next(text.data(), text.size(), at, ignored);
    return at;
}

} // namespace

TextField* TextField::create() { return make<TextField>(); }

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize)
{
    TextField* field = create();
    if (field) {
        field->setFontName(fontName);
        field->setFontSize(fontSize);
        field->setPlaceHolder(placeholder);
    }
    return field;
}

Ref* TextField::createInstance() { return create(); }

bool TextField::init()
{
    if (!Widget::init())
        return false;
    // The name is read from the label, so getFontName has an answer before a font is set; the size
    // goes the other way, from the field's default to the label.
    _fontName = _labelRenderer->getSystemFontName();
    _labelRenderer->setSystemFontSize(static_cast<float>(_fontSize));
    setTouchEnabled(true);
    showText();
    return true;
}

void TextField::report(EventType type)
{
    RefPtr<TextField> keep(this); // the listener may remove the field
    if (_eventCallback)
        _eventCallback(this, type);
}

// The text, the password's stars, or the placeholder in its colour; while
// the field is attached with its cursor on, the cursor character stands at
// the cursor's position (alone when the text is empty).
void TextField::showText()
{
    // Deleting or cutting may leave the cursor past the end, so it is clamped here for every
    // caller: at 3 in "abc", it moves to 2 once the last character goes.
    _cursorPosition = std::min<std::size_t>(_cursorPosition, static_cast<std::size_t>(characterCount(_text)));
    const bool withCursor = _cursorEnabled && _attached;
    if (_text.empty() && !withCursor) {
        _labelRenderer->setString(_placeHolder);
        _labelRenderer->setTextColor(_placeHolderColor);
    } else {
        std::string shown = _text;
        if (_passwordEnabled) {
            // A whole character is taken, not a byte, since the style may begin with a multi-byte
            // one.
            const std::string star = _passwordStyleText.substr(0, prefixBytes(_passwordStyleText, 1));
            shown.clear();
            for (int i = characterCount(_text); i > 0; --i)
                shown += star;
        }
        // The cursor goes into the shown copy only, after the stars are built, so it is neither
        // stored nor masked. Its offset is measured in the shown string because a star may differ
        // in bytes from the character it hides: "ab" with the cursor at 1 shows as "*|*".
        if (withCursor)
            shown.insert(prefixBytes(shown, static_cast<int>(_cursorPosition)), 1, _cursorChar);
        _labelRenderer->setString(shown);
        _labelRenderer->setTextColor(_textColor);
    }
    updateRenderer();
}

void TextField::setString(const std::string& text)
{
    _text = text;
    _cursorPosition = static_cast<std::size_t>(characterCount(_text));
    cutToMaxLength();
}

void TextField::cutToMaxLength()
{
    // With a maximum of 3, "hello" becomes "hel"; a shorter text keeps its size. Both maximum
    // length setters come through here, so a new limit cuts the text already present.
    if (_maxLengthEnabled)
        _text.resize(prefixBytes(_text, _maxLength));
    showText();
}

int TextField::getStringLength() const { return characterCount(_text); }

void TextField::setPlaceHolder(const std::string& value)
{
    _placeHolder = value;
    showText();
}

void TextField::setPlaceHolderColor(const Color4B& color)
{
    _placeHolderColor = color;
    showText();
}

void TextField::setTextColor(const Color4B& color)
{
    _textColor = color;
    showText();
}

void TextField::setFontSize(int size)
{
    _fontSize = size;
    _labelRenderer->setSystemFontSize(static_cast<float>(size));
    updateRenderer();
}

void TextField::setFontName(const std::string& name)
{
    _fontName = name;
    _labelRenderer->setSystemFontName(name);
    updateRenderer();
}

void TextField::setMaxLengthEnabled(bool enabled)
{
    _maxLengthEnabled = enabled;
    cutToMaxLength();
}

void TextField::setMaxLength(int length)
{
    // A negative maximum would reach prefixBytes as "all characters" and switch the limit off.
    _maxLength = std::max(0, length);
    cutToMaxLength();
}

void TextField::setPasswordEnabled(bool enabled)
{
    _passwordEnabled = enabled;
    showText();
}

void TextField::setPasswordStyleText(const char* styleText)
{
    if (!styleText || !*styleText)
        return;
    _passwordStyleText = styleText;
    showText();
}

bool TextField::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const
{
    if (!_touchAreaEnabled)
        return Widget::hitTest(pt, camera, p);
    Vec2 local = convertToNodeSpace(pt);
    // Half the difference on each side centres the area: a field 100 wide with a touch width of
    // 120 starts at -10 and ends at 110.
    const Vec2 origin((_contentSize.width - _touchSize.width) / 2, (_contentSize.height - _touchSize.height) / 2);
    return Rect(origin.x, origin.y, _touchSize.width, _touchSize.height).containsPoint(local);
}

void TextField::setCursorEnabled(bool enabled)
{
    _cursorEnabled = enabled;
    showText();
}

void TextField::setCursorChar(char cursor)
{
    // The cursor is inserted as a single byte, so one outside ASCII would make the shown text
    // malformed UTF-8.
    if (cursor < 0x20 || cursor > 0x7e)
        return;
    _cursorChar = cursor;
    showText();
}

void TextField::setCursorPosition(std::size_t position)
{
    _cursorPosition = std::min(position, static_cast<std::size_t>(characterCount(_text)));
    showText();
}

void TextField::setCursorFromPoint(const Vec2&, const Camera*)
{
    _cursorPosition = static_cast<std::size_t>(characterCount(_text));
    showText();
}

void TextField::attachWithIME()
{
    if (_attached)
        return;
    _attached = true;
    _attachWithIMEFlag = true;
    showText();
    report(EventType::ATTACH_WITH_IME);
}

void TextField::didNotSelectSelf()
{
    if (!_attached)
        return;
    _attached = false;
    _detachWithIMEFlag = true;
    showText();
    report(EventType::DETACH_WITH_IME);
}

void TextField::insertText(const std::string& text)
{
    if (!_attached || text.empty())
        return;
    const std::size_t lineFeed = text.find('\n');
    std::string typed = text.substr(0, lineFeed);
    if (_maxLengthEnabled) {
        // With a maximum of 5 and 3 characters present, "xyz" is cut to "xy". The floor of 0
        // matters because prefixBytes takes a negative count as no limit.
        const int room = std::max(0, _maxLength - characterCount(_text));
        typed.resize(prefixBytes(typed, room));
    }
    if (!typed.empty()) {
        _text += typed;
        _cursorPosition = static_cast<std::size_t>(characterCount(_text));
        showText();
        _insertTextFlag = true;
        report(EventType::INSERT_TEXT);
    }
    // Done last, so the text before the line feed is added and reported first: "ab\ncd" adds "ab",
    // then detaches, and "cd" is dropped.
    if (lineFeed != std::string::npos)
        didNotSelectSelf();
}

void TextField::deleteBackward()
{
    // The empty check also keeps the count below from becoming -1, which prefixBytes would read as
    // the whole text.
    if (!_attached || _text.empty())
        return;
    _text.resize(prefixBytes(_text, characterCount(_text) - 1));
    showText();
    _deleteBackwardFlag = true;
    report(EventType::DELETE_BACKWARD);
}

void TextField::releaseUpEvent()
{
    // The base call runs the touch and click callbacks, which may remove the field before
    // attachWithIME uses it.
    RefPtr<TextField> keep(this);
    Widget::releaseUpEvent();
    attachWithIME();
}

Widget* TextField::createCloneInstance() { return create(); }

void TextField::copySpecialProperties(Widget* model)
{
    auto* field = dynamic_cast<TextField*>(model);
    if (!field)
        return;
    setFontName(field->_fontName);
    setFontSize(field->_fontSize);
    setPlaceHolder(field->_placeHolder);
    setPlaceHolderColor(field->_placeHolderColor);
    setTextColor(field->_textColor);
    _passwordStyleText = field->_passwordStyleText;
    _passwordEnabled = field->_passwordEnabled;
    _maxLength = field->_maxLength;
    _maxLengthEnabled = field->_maxLengthEnabled;
    _touchSize = field->_touchSize;
    _touchAreaEnabled = field->_touchAreaEnabled;
    _cursorEnabled = field->_cursorEnabled;
    _cursorChar = field->_cursorChar;
    _eventCallback = field->_eventCallback;
    // Comes last because it cuts by the maximum length copied above and redraws with the fields
    // that were assigned directly. The attached state and the event flags are not copied.
    setString(field->_text);
}

} // namespace ui
} // namespace cc
