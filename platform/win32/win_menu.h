// Menus of the stand-in: menu handles with ordered entries, the window's menu
// bar and its system menu.
// Real: entries are strings or separators with a command id, a state
// (disabled, checked) and an optional submenu; entries are found by position
// or by command id (searching submenus too, as Windows does); DeleteMenu and
// DestroyMenu destroy the submenus they reach, RemoveMenu only detaches them;
// a destroyed handle stays invalid (ERROR_INVALID_MENU_HANDLE), so a second
// destroy fails; GetSystemMenu gives a window with WS_SYSMENU its own copy of
// the system menu (Restore ... Close), and with revert TRUE destroys that copy;
// destroying a window destroys its menu bar and its system menu.
// Simplified: nothing is drawn; DrawMenuBar only counts; MENUITEMINFOW has its
// 64-bit size here, and bitmaps and item data are kept but never used.
#pragma once

#include "win_types.h"
#include "win_window.h"

#include <cstddef>
#include <string>

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_STRING 0x00000040
#define MIIM_FTYPE 0x00000100

#define MFT_STRING 0x00000000
#define MFT_SEPARATOR 0x00000800
#define MFS_ENABLED 0x00000000
#define MFS_DISABLED 0x00000003
#define MFS_GRAYED 0x00000003
#define MFS_CHECKED 0x00000008

#define MF_BYCOMMAND 0x00000000
#define MF_BYPOSITION 0x00000400

#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

#define WS_SYSMENU 0x00080000L

#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L

struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    void* hbmpChecked;
    void* hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    void* hbmpItem;
};
typedef MENUITEMINFOW* LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and every submenu hanging under it.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// The window's own copy of its system menu (made on first use); revert TRUE
// destroys the copy and answers null.
HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
BOOL DrawMenuBar(HWND window);

// item is a position (byPosition TRUE) or a command id; a position past the
// end appends.
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
// MIIM_STRING copies at most cch - 1 units and the terminator into
// dwTypeData and sets cch to the text's length.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
int GetMenuItemCount(HMENU menu);
// 0xFFFFFFFF for a position without an entry or with a submenu.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);

namespace win32 {

// Live menu handles, for leak checks.
size_t liveMenuCount();
// DestroyMenu calls on a handle that was no (longer a) menu.
size_t failedMenuDestroyCount();
// DrawMenuBar calls for the window.
int menuBarDrawCount(HWND window);

} // namespace win32
