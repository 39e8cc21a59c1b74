// Links between the parts of the stand-in that the Win32 API leaves implicit
// (a window's style, what a destroyed window takes with it). Not for callers.
#pragma once

#include "win_types.h"
#include "win_window.h"

namespace win32::detail {

// False when the handle is no window.
bool windowStyle(HWND window, DWORD* style);
// Destroys the window's menu bar and system menu (win_menu.cpp).
void destroyWindowMenus(HWND window);
// Drops every menu (between tests).
void resetMenus();

} // namespace win32::detail
