// The edit box: a one-field text input over a nine-slice background, with
// its fonts, colours, placeholder, input mode and flag, return type and
// maximum length. Headless: the keyboard is its host (the entry points
// below); each editing step calls the script handler with its event name.
// Drawn: the background, and over it one line of the text in its font, size
// and colour, or the placeholder in its own while the text is empty; both
// are labels kept a padding inside the box, aligned as set, vertically
// centred and cut at the box's width. The password flag shows one bullet per
// character. A font size of 0 or less draws at kDefaultFontSize, an empty
// font name in the default face.
#pragma once

#include "2d/Label.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIWidget.h"

#include <string>

namespace cc {

// What a keyboard reports when it shows or hides (nothing reads it here).
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

namespace ui {

class EditBox : public Widget {
public:
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag { PASSWORD, SENSITIVE, INITIAL_CAPS_WORD, INITIAL_CAPS_SENTENCE, INITIAL_CAPS_ALL_CHARACTERS,
                           LOWERCASE_ALL_CHARACTERS };

    static constexpr int kDefaultFontSize = 20;
    // The space between the box's sides and its text.
    static constexpr float kTextPadding = 5.0f;

    static EditBox* create(const Size& size, const std::string& normalImage,
                           TextureResType texType = TextureResType::LOCAL);
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);

    ~EditBox() override { unregisterScriptEditBoxHandler(); }
    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage,
                                         TextureResType texType = TextureResType::LOCAL);
    // The sprite is the background; false for a null sprite.
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    // The edit box owns the script handler it is given: it releases it when
    // it gets another, is told to unregister, or goes.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    // Cut to the maximum length (in characters) when there is one.
    void setText(const char* text);
    const char* getText() const { return _text.c_str(); }
    void setPlaceHolder(const char* text)
    {
        _placeHolder = text ? text : "";
        refreshLabels();
    }
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName)
    {
        _fontName = fontName ? fontName : "";
        refreshLabels();
    }
    const char* getFontName() const { return _fontName.c_str(); }
    void setFontSize(int fontSize)
    {
        _fontSize = fontSize;
        refreshLabels();
    }
    int getFontSize() const { return _fontSize; }
    void setFontColor(const Color4B& color)
    {
        _fontColor = color;
        refreshLabels();
    }
    void setFontColor(const Color3B& color) { setFontColor(Color4B(color)); }
    const Color4B& getFontColor() const { return _fontColor; }
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName)
    {
        _placeholderFontName = fontName ? fontName : "";
        refreshLabels();
    }
    const char* getPlaceholderFontName() const { return _placeholderFontName.c_str(); }
    void setPlaceholderFontSize(int fontSize)
    {
        _placeholderFontSize = fontSize;
        refreshLabels();
    }
    int getPlaceholderFontSize() const { return _placeholderFontSize; }
    void setPlaceholderFontColor(const Color4B& color)
    {
        _placeholderFontColor = color;
        refreshLabels();
    }
    void setPlaceholderFontColor(const Color3B& color) { setPlaceholderFontColor(Color4B(color)); }
    const Color4B& getPlaceholderFontColor() const { return _placeholderFontColor; }
    void setInputMode(InputMode mode) { _inputMode = mode; }
    InputMode getInputMode() const { return _inputMode; }
    void setInputFlag(InputFlag flag)
    {
        _inputFlag = flag;
        refreshLabels();
    }
    InputFlag getInputFlag() const { return _inputFlag; }
    void setReturnType(KeyboardReturnType type) { _returnType = type; }
    KeyboardReturnType getReturnType() const { return _returnType; }
    // Above 0: the most characters the text keeps; otherwise no limit.
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }
    void setTextHorizontalAlignment(TextHAlignment alignment)
    {
        _alignment = alignment;
        refreshLabels();
    }
    TextHAlignment getTextHorizontalAlignment() const { return _alignment; }

    // A touch that ends on the box opens the keyboard.
    void touchDownAction(Ref* sender, TouchEventType controlEvent);
    void keyboardWillShow(IMEKeyboardNotificationInfo&) {}
    void keyboardDidShow(IMEKeyboardNotificationInfo&) {}
    void keyboardWillHide(IMEKeyboardNotificationInfo&) {}
    void keyboardDidHide(IMEKeyboardNotificationInfo&) {}

    // The keyboard's side: opening ("began"), the text edited ("changed",
    // cut to the maximum), closing ("ended", then "return"). Nothing while
    // the keyboard is in the state asked for.
    void openKeyboard();
    void editText(const std::string& text);
    void closeKeyboard();
    bool isEditing() const { return _editing; }

    void setContentSize(const Size& size) override;
    Node* getVirtualRenderer() override { return _backgroundSprite; }
    // The labels that show the text and the placeholder.
    Label* getTextLabel() const { return _textLabel; }
    Label* getPlaceholderLabel() const { return _placeholderLabel; }

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void releaseUpEvent() override;

private:
    void report(const char* event);
    void placeBackground();
    // Brings both labels up to date with the text, fonts, colours, flag,
    // alignment and size; makes them on first use.
    void refreshLabels();

    int _scriptEditBoxHandler = 0;
    RefPtr<Scale9Sprite> _backgroundSprite; // protected children, held
    RefPtr<Scale9Sprite> _pressedSprite;
    RefPtr<Scale9Sprite> _disabledSprite;
    RefPtr<Label> _textLabel; // protected children, held
    RefPtr<Label> _placeholderLabel;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    int _fontSize = -1;
    Color4B _fontColor = Color4B::WHITE;
    std::string _placeholderFontName;
    int _placeholderFontSize = -1;
    Color4B _placeholderFontColor = Color4B::GRAY;
    InputMode _inputMode = InputMode::SINGLE_LINE;
    InputFlag _inputFlag = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType _returnType = KeyboardReturnType::DEFAULT;
    int _maxLength = -1;
    TextHAlignment _alignment = TextHAlignment::LEFT;
    bool _editing = false;
};

} // namespace ui
} // namespace cc
