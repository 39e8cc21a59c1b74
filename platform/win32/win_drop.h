// Dropped files of the stand-in (shell32): the drop handle that WM_DROPFILES
// carries, read with DragQueryFileW and released with DragFinish.
// Real: the query rules (0xFFFFFFFF gives the count, a null buffer the length
// of a name, a short buffer a cut name with its terminator). Simplified: no
// drag source exists; a test builds the drop with win32::createDrop and sends
// WM_DROPFILES itself.
#pragma once

#include "win_types.h"
#include "win_window.h"

#include <string>
#include <vector>

typedef struct HDROP__* HDROP;

void DragAcceptFiles(HWND window, BOOL accept);
UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR name, UINT size);
void DragFinish(HDROP drop);

namespace win32 {

// A drop holding the given paths, released by DragFinish.
HDROP createDrop(const std::vector<std::wstring>& files);
bool acceptsDroppedFiles(HWND window);
// Drops not yet finished (a leak check for tests).
size_t openDropCount();

} // namespace win32
