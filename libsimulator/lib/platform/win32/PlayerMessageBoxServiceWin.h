// The message box service of the Windows player: MessageBoxW on the owner
// window with the style of the buttons kind, and the pressed button mapped to
// the protocol's result codes.
#pragma once

#include "platform/PlayerServiceProtocol.h"
#include "windows_stub.h"

namespace player {

class PlayerMessageBoxServiceWin : public PlayerMessageBoxServiceProtocol {
public:
    explicit PlayerMessageBoxServiceWin(HWND hwnd) : _hwnd(hwnd) {}

    int showMessageBox(const std::string& title, const std::string& message, int buttonsKind) override;

    // The MessageBoxW style of a buttons kind.
    static UINT styleOf(int buttonsKind);
    // The result code of a pressed button (IDOK, IDCANCEL, ...).
    static int resultOf(int button);

protected:
    HWND _hwnd = nullptr;
};

} // namespace player
