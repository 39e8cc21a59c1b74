// Dropped files of the stand-in (see win_drop.h).
#include "win_drop.h"

#include <algorithm>
#include <set>

namespace {

struct Drop {
    std::vector<std::wstring> files;
};

// The drops created and not yet finished. Handles are checked against this set, which owns the
// objects until DragFinish deletes them.
std::set<Drop*>& openDrops()
{
    static std::set<Drop*> drops;
    return drops;
}

std::set<HWND>& accepting()
{
    static std::set<HWND> windows;
    return windows;
}

Drop* find(HDROP drop)
{
    // The handle is compared as a pointer value and not read through, so a finished or unknown
    // handle gives null.
    auto it = openDrops().find(reinterpret_cast<Drop*>(drop));
    return it == openDrops().end() ? nullptr : *it;
}

} // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    if (accept)
        accepting().insert(window);
    else
        accepting().erase(window);
}

UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR name, UINT size)
{
    Drop* d = find(drop);
    if (!d)
        return 0;
    // Tested before the range check, which would otherwise take this value for an index past the
    // end and answer 0.
    if (file == 0xFFFFFFFF)
        return static_cast<UINT>(d->files.size());
    if (file >= d->files.size())
        return 0;
    const std::wstring& path = d->files[file];
    if (!name)
        return static_cast<UINT>(path.size());
    if (size == 0)
        return 0;
    // One unit is kept for the terminator. With a size of 4, "a.txt" is cut to "a.t" plus the
    // zero, and 3 is returned.
    const size_t count = std::min(path.size(), static_cast<size_t>(size - 1));
    path.copy(name, count);
    name[count] = L'\0';
    return static_cast<UINT>(count);
}

void DragFinish(HDROP drop)
{
    Drop* d = find(drop);
    if (!d)
        return;
    // Taken out of the set before deletion, so a second DragFinish on the handle finds nothing and
    // returns.
    openDrops().erase(d);
    delete d;
}

namespace win32 {

HDROP createDrop(const std::vector<std::wstring>& files)
{
    Drop* d = new Drop{files};
    openDrops().insert(d);
    return reinterpret_cast<HDROP>(d);
}

bool acceptsDroppedFiles(HWND window)
{
    return accepting().count(window) != 0;
}

size_t openDropCount()
{
    return openDrops().size();
}

} // namespace win32
