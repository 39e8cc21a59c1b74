// The text input widget: a label showing the text (stars for a password,
// the placeholder when empty), a maximum length in characters, the cursor
// drawn while attached, and the input entry points a text input method
// calls once the field is attached.
#pragma once

#include "ui/UIText.h"

#include <functional>
#include <string>

namespace cc {
namespace ui {

class TextField : public TextAreaWidget {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance();

    bool init() override;
    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

    // Cut to the maximum length when it is on; the cursor goes to the end.
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    // In characters.
    int getStringLength() const;

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setPlaceHolderColor(const Color4B& color);
    void setPlaceHolderColor(const Color3B& color) { setPlaceHolderColor(Color4B(color)); }
    const Color4B& getPlaceHolderColor() const { return _placeHolderColor; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }

    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    // At least 0.
    void setMaxLength(int length);
    int getMaxLength() const { return _maxLength; }
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // The first character is the one shown for each character of the text;
    // an empty style keeps the one before.
    void setPasswordStyleText(const char* styleText);
    const char* getPasswordStyleText() const { return _passwordStyleText.c_str(); }

    void setTouchSize(const Size& size) { _touchSize = size; }
    Size getTouchSize() const { return _touchSize; }
    // On: touches hit the touch size centred on the field.
    void setTouchAreaEnabled(bool enabled) { _touchAreaEnabled = enabled; }
    bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const override;

    // On: while the field is attached, the cursor character is drawn at the
    // cursor's position. A character outside printable ASCII keeps the one
    // before.
    void setCursorEnabled(bool enabled);
    void setCursorChar(char cursor);
    // Clamped to the text's length.
    void setCursorPosition(std::size_t position);
    std::size_t getCursorPosition() const { return _cursorPosition; }
    // Puts the cursor at the end of the text (the point is not used).
    void setCursorFromPoint(const Vec2& point, const Camera* camera);

    // The input method: attaching, detaching, text typed, a character
    // deleted. Each reports its event and raises its flag.
    void attachWithIME();
    void didNotSelectSelf();
    // While attached: inserts what the maximum length leaves room for; a
    // line feed ends the input (detaches) instead.
    void insertText(const std::string& text);
    // While attached: the last character goes.
    void deleteBackward();
    bool isAttached() const { return _attached; }

    // The flags of the last events, which a script lowers after reading.
    void setAttachWithIME(bool flag) { _attachWithIMEFlag = flag; }
    bool getAttachWithIME() const { return _attachWithIMEFlag; }
    void setDetachWithIME(bool flag) { _detachWithIMEFlag = flag; }
    bool getDetachWithIME() const { return _detachWithIMEFlag; }
    void setInsertText(bool flag) { _insertTextFlag = flag; }
    bool getInsertText() const { return _insertTextFlag; }
    void setDeleteBackward(bool flag) { _deleteBackwardFlag = flag; }
    bool getDeleteBackward() const { return _deleteBackwardFlag; }

protected:
    // A click attaches the field.
    void releaseUpEvent() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    ccTextFieldCallback _eventCallback;

private:
    void report(EventType type);
    void showText();
    void cutToMaxLength();

    std::string _text;
    std::string _placeHolder;
    Color4B _placeHolderColor = Color4B::GRAY;
    Color4B _textColor = Color4B::WHITE;
    int _fontSize = 20;
    std::string _fontName;
    bool _maxLengthEnabled = false;
    int _maxLength = 10;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    Size _touchSize;
    bool _touchAreaEnabled = false;
    bool _cursorEnabled = false;
    char _cursorChar = '|';
    std::size_t _cursorPosition = 0;
    bool _attached = false;
    bool _attachWithIMEFlag = false;
    bool _detachWithIMEFlag = false;
    bool _insertTextFlag = false;
    bool _deleteBackwardFlag = false;
};

} // namespace ui
} // namespace cc
