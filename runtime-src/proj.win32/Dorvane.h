// The shell operations behind the scripts' class Dorvane: the close veto,
// the launcher notice sent on exit and the clipboard text. They work on the
// shared shell state (ShellState.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Dorvane {
public:
    // The close callback's answer; false while the scripts have set none.
    static bool askCloseWindow();
    // Sends the launcher window named by the launcher window text the exit
    // notice (WM_COPYDATA, kind 1) and waits until it is handled.
    static void notifyLauncherExit();
    // The 528 bytes of the exit notice: int32 1, the UTF-16 text "1" padded
    // with zero units to 260 units, int32 1 (little-endian).
    static std::vector<uint8_t> launcherNotice();
    // Places the text, up to its first zero byte, on the clipboard as CF_TEXT
    // (UTF-8 here), owned by the main window. Without a main window, or when
    // memory or the clipboard cannot be had, nothing changes; false then.
    static bool setCopyText(const std::string& text);
    // Hands an outside login result to the scripts' login callback: code 0
    // and the text (through the OEM code page), or code 1 and an empty text
    // when there is none. Nothing is called while no callback is set; true.
    static bool forwardLoginResult(const wchar_t* text);

    // Copy-data kind of the exit notice and of debug text sent to the shell.
    static constexpr uintptr_t kCopyDataKind = 1;
    static constexpr uint32_t kNoticeBytes = 528;
};
