// The message box service of the Windows player (see PlayerMessageBoxServiceWin.h).
#include "platform/win32/PlayerMessageBoxServiceWin.h"

#include "base/Ref.h"

namespace player {

// Shows a modal Win32 message box and translates at both ends: styleOf turns the caller's buttons
// kind into MessageBoxW flags, and resultOf turns the id of the pressed button into a protocol
// code.
UINT PlayerMessageBoxServiceWin::styleOf(int buttonsKind)
{
    switch (buttonsKind) {
    case BUTTONS_OK_CANCEL:
        return MB_OKCANCEL | MB_ICONQUESTION;
    case BUTTONS_YES_NO:
        return MB_YESNO | MB_ICONQUESTION;
    case BUTTONS_YES_NO_CANCEL:
        return MB_YESNOCANCEL | MB_ICONQUESTION;
    default:
        return MB_OK | MB_ICONINFORMATION;
    }
}

int PlayerMessageBoxServiceWin::resultOf(int button)
{
    switch (button) {
    case IDCANCEL:
        return BUTTON_CANCEL;
    case IDYES:
        return BUTTON_YES;
    case IDNO:
        return BUTTON_NO;
    default:
        // IDOK has no case of its own and lands here, as does every id not listed above.
        return BUTTON_OK;
    }
}

int PlayerMessageBoxServiceWin::showMessageBox(const std::string& title, const std::string& message, int buttonsKind)
{
    cc::log("PlayerMessageBoxServiceWin::showMessageBox() - title = %s, message = %s", title.c_str(),
            message.c_str());
    // The wide strings are temporaries that live to the end of this statement, so their pointers
    // hold while the box is open.
    const int button =
        MessageBoxW(_hwnd, win32::toWide(message).c_str(), win32::toWide(title).c_str(), styleOf(buttonsKind));
    const int result = resultOf(button);
    cc::log("PlayerMessageBoxServiceWin::showMessageBox() - result = %d", result);
    return result;
}

} // namespace player
