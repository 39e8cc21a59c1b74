// The edit box service of the Windows player: two hidden native edit
// controls on the game window (one line, several lines), shown over a
// rectangle of the window, with one font for both.
#pragma once

#include "platform/PlayerServiceProtocol.h"
#include "windows_stub.h"

namespace player {

class PlayerEditBoxServiceWin : public PlayerEditBoxServiceProtocol {
public:
    explicit PlayerEditBoxServiceWin(HWND hwnd);
    // Releases the font and destroys both controls.
    ~PlayerEditBoxServiceWin() override;

    // Moves the control to the rectangle (each value cut to an integer),
    // shows it and gives it the keyboard focus.
    void showSingleLineEditBox(const cc::Rect& rect) override;
    void showMultiLineEditBox(const cc::Rect& rect) override;
    void hide() override;
    void setText(const std::string& text) override;
    // Character height = size x the screen's vertical DPI / 72. A font that
    // cannot be made leaves both controls without a font of this service.
    void setFont(const std::string& name, int size) override;
    // Kept for the controls' drawing; nothing is drawn headless.
    void setTextColor(const cc::Color3B& color) override { _textColor = color; }
    void setMaxLength(int maxLength) override;

    HWND getSingleLineEditBox() const { return _hwndSingle; }
    HWND getMultiLineEditBox() const { return _hwndMulti; }
    cc::Color3B getTextColor() const { return _textColor; }

protected:
    void showEditBox(HWND control, const cc::Rect& rect);
    void removeFont();

    HWND _hwnd = nullptr;
    HWND _hwndSingle = nullptr;
    HWND _hwndMulti = nullptr;
    HFONT _hfont = nullptr;
    cc::Color3B _textColor;
};

} // namespace player
