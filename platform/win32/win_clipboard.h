// The clipboard and global memory blocks of the stand-in.
// Real: OpenClipboard/EmptyClipboard/SetClipboardData/GetClipboardData/
// CloseClipboard with their rules: only the task that opened the clipboard
// may change it; after EmptyClipboard with the clipboard opened for no
// window, SetClipboardData fails (the data would have no owner); a placed
// block belongs to the clipboard. GlobalAlloc/GlobalLock/GlobalSize/GlobalFree
// over the heap. Simplified: the clipboard is in memory, per process; CF_TEXT
// holds bytes of the ANSI code page, which is UTF-8 here; no format is
// synthesised from another.
#pragma once

#include "win_types.h"
#include "win_window.h"

#include <string>

typedef HANDLE HGLOBAL;
typedef size_t SIZE_T;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040

#define CF_TEXT 1
#define CF_UNICODETEXT 13

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// Null on success, the block otherwise.
HGLOBAL GlobalFree(HGLOBAL memory);

BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE memory);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
BOOL CloseClipboard();
HWND GetClipboardOwner();

namespace win32 {

// The bytes of a clipboard format (the whole block), for tests; empty when
// the format is not on the clipboard.
std::string clipboardBytes(UINT format);
// Puts bytes on the clipboard as another program would.
void setClipboardBytes(UINT format, const std::string& bytes);
// Lets the next n GlobalAlloc calls succeed and fails the ones after them;
// a negative n never fails (the default). For tests.
void failGlobalAllocAfter(int successfulCalls);
void resetClipboard();

} // namespace win32
