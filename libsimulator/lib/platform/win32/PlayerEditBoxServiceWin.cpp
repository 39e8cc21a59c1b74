// The edit box service of the Windows player (see PlayerEditBoxServiceWin.h).
#include "platform/win32/PlayerEditBoxServiceWin.h"

#include "base/Ref.h"

namespace player {

namespace {

// Runs two native edit controls, one for a single line and one for several, as children of one
// window. Text, font and length limit go to both controls, so either can be shown next with the
// same settings, while showing picks one and hiding covers both. The shared font belongs to the
// service and is taken off the controls before it is deleted. The styles leave out WS_VISIBLE, so
// a control stays unseen until it is shown.
constexpr DWORD kSingleLineStyle = WS_CHILD | ES_AUTOHSCROLL;
constexpr DWORD kMultiLineStyle = WS_CHILD | WS_VSCROLL | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE;

HWND createEditControl(HWND parent, DWORD style)
{
    const auto instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(GetWindowLongW(parent, GWL_HINSTANCE)));
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", style, 0, 0, 0, 0, parent, nullptr, instance, nullptr);
}

} // namespace

PlayerEditBoxServiceWin::PlayerEditBoxServiceWin(HWND hwnd) : _hwnd(hwnd)
{
    _hwndSingle = createEditControl(hwnd, kSingleLineStyle);
    _hwndMulti = createEditControl(hwnd, kMultiLineStyle);
}

PlayerEditBoxServiceWin::~PlayerEditBoxServiceWin()
{
    // The font goes first, while the controls can still be told to stop using it.
    removeFont();
    // Controls that went with their window are no windows any more.
    if (IsWindow(_hwndSingle))
        DestroyWindow(_hwndSingle);
    if (IsWindow(_hwndMulti))
        DestroyWindow(_hwndMulti);
}

void PlayerEditBoxServiceWin::showEditBox(HWND control, const cc::Rect& rect)
{
    MoveWindow(control, static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y),
               static_cast<int>(rect.size.width), static_cast<int>(rect.size.height), TRUE);
    ShowWindow(control, SW_SHOW);
    SetFocus(control);
}

void PlayerEditBoxServiceWin::showSingleLineEditBox(const cc::Rect& rect)
{
    showEditBox(_hwndSingle, rect);
}

void PlayerEditBoxServiceWin::showMultiLineEditBox(const cc::Rect& rect)
{
    showEditBox(_hwndMulti, rect);
}

void PlayerEditBoxServiceWin::hide()
{
    ShowWindow(_hwndSingle, SW_HIDE);
    ShowWindow(_hwndMulti, SW_HIDE);
}

void PlayerEditBoxServiceWin::setText(const std::string& text)
{
    const std::wstring wide = win32::toWide(text);
    SetWindowTextW(_hwndSingle, wide.c_str());
    SetWindowTextW(_hwndMulti, wide.c_str());
}

void PlayerEditBoxServiceWin::removeFont()
{
    if (!_hfont)
        return;
    // A zero font handle puts the control back on the system font; deleting the font before this
    // would leave both controls drawing with a dead handle.
    SendMessageW(_hwndSingle, WM_SETFONT, 0, FALSE);
    SendMessageW(_hwndMulti, WM_SETFONT, 0, FALSE);
    DeleteObject(_hfont);
    _hfont = nullptr;
}

void PlayerEditBoxServiceWin::setFont(const std::string& name, int size)
{
    removeFont();
    HDC dc = GetDC(_hwnd);
    // Converts points to pixels: size 12 at 96 DPI gives 12 * 96 / 72 = 16.
    const int height = MulDiv(size, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(_hwnd, dc);
    // A negative height asks for the character height without internal leading; a positive one
    // would mean the cell height.
    _hfont = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0,
                         win32::toWide(name).c_str());
    if (!_hfont) {
        cc::log("PlayerEditBoxServiceWin::setFont() - create HFONT for font \"%s\" failed, error code = 0x%08x",
                name.c_str(), GetLastError());
        return;
    }
    SendMessageW(_hwndSingle, WM_SETFONT, reinterpret_cast<WPARAM>(_hfont), FALSE);
    SendMessageW(_hwndMulti, WM_SETFONT, reinterpret_cast<WPARAM>(_hfont), FALSE);
}

void PlayerEditBoxServiceWin::setMaxLength(int maxLength)
{
    // A negative length would turn into a huge unsigned value, so it becomes 0, which EM_LIMITTEXT
    // takes as the control's own largest limit.
    const WPARAM limit = maxLength > 0 ? static_cast<WPARAM>(maxLength) : 0;
    SendMessageW(_hwndSingle, EM_LIMITTEXT, limit, 0);
    SendMessageW(_hwndMulti, EM_LIMITTEXT, limit, 0);
}

} // namespace player
