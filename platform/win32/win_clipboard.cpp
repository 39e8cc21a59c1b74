// The clipboard and global memory blocks of the stand-in (see win_clipboard.h).
#include "win_clipboard.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

namespace {

// A block starts with its size; the caller sees the bytes after it.
struct BlockHeader {
    // The byte count that was asked for, which GlobalSize reports; it stays 0 for a block of zero
    // bytes, although GlobalAlloc reserves one byte for it.
    SIZE_T size;
    // Aligned for any ordinary type, since callers cast the block to whatever they store. The
    // length of 1 is nominal; the real length is set by the malloc in GlobalAlloc.
    alignas(std::max_align_t) unsigned char data[1];
};

BlockHeader* header(HGLOBAL memory)
{
    // Steps back from the caller's bytes to the header in front of them, so the pointer must be
    // exactly one that GlobalAlloc returned, not one into the middle of a block.
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(memory) - offsetof(BlockHeader, data));
}

struct Clipboard {
    Clipboard() = default;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;
    // The blocks on the clipboard are its own until the process ends.
    ~Clipboard()
    {
        for (auto& entry : formats)
            GlobalFree(entry.second);
    }

    bool open = false;
    // The window given to OpenClipboard; it becomes the owner when EmptyClipboard runs, not on
    // opening.
    HWND openedFor = nullptr;
    HWND owner = nullptr;
    bool ownerless = false; // emptied while opened for no window
    std::map<UINT, HGLOBAL> formats;
    int allocationsLeft = -1; // -1: no limit
};

Clipboard& clipboard()
{
    static Clipboard instance;
    return instance;
}

void dropFormats()
{
    for (auto& [format, memory] : clipboard().formats)
        GlobalFree(memory);
    // The entries go together with their blocks, so no freed handle can be found in the map
    // afterwards.
    clipboard().formats.clear();
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    Clipboard& c = clipboard();
    // The countdown stops at 0 and keeps failing there until it is set again. With 2, two calls
    // lower it to 1 and 0 and the third fails; a negative value passes both tests unchanged.
    if (c.allocationsLeft == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (c.allocationsLeft > 0)
        --c.allocationsLeft;
    void* raw = std::malloc(offsetof(BlockHeader, data) + (bytes ? bytes : 1));
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = static_cast<BlockHeader*>(raw);
    block->size = bytes;
    if (flags & GMEM_ZEROINIT)
        std::memset(block->data, 0, bytes);
    return block->data;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    return memory;
}

BOOL GlobalUnlock(HGLOBAL /*memory*/)
{
    return FALSE; // no lock count remains
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    return memory ? header(memory)->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    if (memory)
        std::free(header(memory));
    return nullptr;
}

BOOL OpenClipboard(HWND owner)
{
    Clipboard& c = clipboard();
    // A null owner is accepted without a window check. If the clipboard is already open, that is
    // the error reported, even when the window is invalid too.
    if (c.open || (owner != nullptr && !IsWindow(owner))) {
        SetLastError(c.open ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    c.open = true;
    c.openedFor = owner;
    return TRUE;
}

BOOL EmptyClipboard()
{
    Clipboard& c = clipboard();
    if (!c.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    dropFormats();
    // Ownership changes here, so a program that opens the clipboard just to read leaves the
    // previous owner in place.
    c.owner = c.openedFor;
    c.ownerless = c.openedFor == nullptr;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    Clipboard& c = clipboard();
    // The ownerless mark outlives CloseClipboard; it is set anew by the next EmptyClipboard or
    // cleared by resetClipboard.
    if (!c.open || c.ownerless) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto it = c.formats.find(format);
    if (it != c.formats.end())
        GlobalFree(it->second);
    c.formats[format] = memory;
    return memory;
}

HANDLE GetClipboardData(UINT format)
{
    Clipboard& c = clipboard();
    if (!c.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto it = c.formats.find(format);
    // The block still belongs to the clipboard, so the caller must not free it, and the handle
    // dies when the format is replaced or emptied.
    return it == c.formats.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    return clipboard().formats.count(format) ? TRUE : FALSE;
}

BOOL CloseClipboard()
{
    Clipboard& c = clipboard();
    if (!c.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    c.open = false;
    c.openedFor = nullptr;
    return TRUE;
}

HWND GetClipboardOwner()
{
    return clipboard().owner;
}

namespace win32 {

std::string clipboardBytes(UINT format)
{
    auto& formats = clipboard().formats;
    auto it = formats.find(format);
    if (it == formats.end())
        return {};
    // The length comes from the block's header, not from a terminator, so zero bytes inside or at
    // the end are part of the result.
    return std::string(static_cast<const char*>(it->second), GlobalSize(it->second));
}

void setClipboardBytes(UINT format, const std::string& bytes)
{
    // This allocation counts against the limit of failGlobalAllocAfter; when it fails, the format
    // keeps its earlier block.
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED, bytes.size());
    if (!memory)
        return;
    std::memcpy(memory, bytes.data(), bytes.size());
    // The map is changed directly, without opening the clipboard, and the owner is left as it was.
    auto& formats = clipboard().formats;
    if (formats.count(format))
        GlobalFree(formats[format]);
    formats[format] = memory;
}

void failGlobalAllocAfter(int successfulCalls)
{
    clipboard().allocationsLeft = successfulCalls;
}

void resetClipboard()
{
    dropFormats();
    Clipboard& c = clipboard();
    c.open = false;
    c.openedFor = nullptr;
    c.owner = nullptr;
    c.ownerless = false;
    c.allocationsLeft = -1;
}

} // namespace win32
