// The shell operations behind Dorvane (see Dorvane.h).
#include "Dorvane.h"

#include "ShellState.h"
#include "windows_stub.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Does the shell's part of closing, login results and copying text, reading callbacks, window and
// launcher text from shellState() on each call. On exit, notifyLauncherExit takes its message from
// launcherNotice and sends it to the window whose number the launcher text holds.
constexpr size_t kNoticeTextUnits = 260;

// Writes the low byte first whatever the machine's byte order; the caller must leave four bytes
// from at onward.
void putLittleEndian32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

bool Dorvane::askCloseWindow()
{
    const auto& callback = shellState().closeWindowCallback;
    return callback ? callback() : false;
}

std::vector<uint8_t> Dorvane::launcherNotice()
{
    std::vector<uint8_t> bytes(kNoticeBytes, 0);
    putLittleEndian32(bytes, 0, 1);
    // UTF-16 "1", then zero units up to 260 units.
    const char16_t text = u'1';
    bytes[4] = static_cast<uint8_t>(text & 0xff);
    bytes[5] = static_cast<uint8_t>(text >> 8);
    // The text field takes 260 * 2 = 520 bytes after the first integer, so this one starts at 524
    // and ends the notice at 528 bytes.
    putLittleEndian32(bytes, 4 + kNoticeTextUnits * 2, 1);
    return bytes;
}

void Dorvane::notifyLauncherExit()
{
    const std::string& windowText = shellState().launcherWindowText;
    // Plain text: the window text comes from the scripts.
    std::fputs("windStr:", stdout);
    std::fputs(windowText.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);

    // The text holds the window handle as a decimal number; text that does not start with one
    // gives 0, a null handle.
    HWND target = reinterpret_cast<HWND>(static_cast<intptr_t>(std::atoi(windowText.c_str())));
    std::vector<uint8_t> payload = launcherNotice();
    COPYDATASTRUCT record{kCopyDataKind, kNoticeBytes, payload.data()};
    SendMessageW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(shellState().mainWindow),
                 reinterpret_cast<LPARAM>(&record));
}

bool Dorvane::forwardLoginResult(const wchar_t* text)
{
    const auto& callback = shellState().loginResultCallback;
    if (callback) {
        if (text)
            callback(0, wideToOemString(text));
        else
            callback(1, std::string());
    }
    return true;
}

bool Dorvane::setCopyText(const std::string& text)
{
    HWND owner = shellState().mainWindow;
    if (!owner)
        return false;
    const size_t length = std::strlen(text.c_str());
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, length + 1);
    if (!block)
        return false;
    std::memcpy(GlobalLock(block), text.c_str(), length + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(owner)) {
        GlobalFree(block);
        return false;
    }
    // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
    // failure.
    const bool placed = EmptyClipboard() && SetClipboardData(CF_TEXT, block) != nullptr;
    if (!placed)
        GlobalFree(block);
    CloseClipboard();
    return placed;
}
