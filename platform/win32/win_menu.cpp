// Menus of the stand-in (see win_menu.h).
#include "win_menu.h"

#include "win_internal.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace {

// Keeps menus as ordered lists of entries in one process-wide table and hands out numbers as
// handles. Entries name their submenus by handle, not by pointer, so each step down looks the
// handle up again and a destroyed submenu is simply not found. Calls that change or read an entry
// first resolve the menu, check the caller's structure and locate the entry. Menu bars and system
// menus are separate maps from window to handle, which have to be cleared when the menu or the
// window goes.
struct Entry {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    std::wstring text;
    HMENU submenu = nullptr;
    ULONG_PTR data = 0;
};

struct Menu {
    std::vector<Entry> entries;
};

// Handles start far from window handles and are never reused.
constexpr uintptr_t kFirstMenuHandle = 0x20000;

struct MenuTable {
    // A std::map keeps its elements in place, so a Menu pointer stays valid while other menus are
    // added or erased, until its own entry goes.
    std::map<uintptr_t, Menu> menus;
    uintptr_t nextHandle = kFirstMenuHandle;
    // Counts refused DestroyMenu calls only; the internal destroy ignores an unknown handle
    // without counting it.
    size_t failedDestroys = 0;
    std::map<HWND, HMENU> menuBars;
    std::map<HWND, HMENU> systemMenus;
    std::map<HWND, int> draws;
};

MenuTable& menuTable()
{
    static MenuTable instance;
    return instance;
}

// The quiet lookup: it leaves the last error alone, while findOrFail sets it.
Menu* find(HMENU menu)
{
    auto& menus = menuTable().menus;
    auto it = menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == menus.end() ? nullptr : &it->second;
}

Menu* findOrFail(HMENU menu)
{
    Menu* found = find(menu);
    if (!found)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return found;
}

HMENU newMenu()
{
    auto& t = menuTable();
    HMENU handle = reinterpret_cast<HMENU>(t.nextHandle++);
    t.menus.emplace(reinterpret_cast<uintptr_t>(handle), Menu());
    return handle;
}

void destroy(HMENU handle)
{
    Menu* menu = find(handle);
    if (!menu)
        return;
    // The submenu handles are copied out because the erase below frees the entries. Erasing this
    // menu before descending also ends a cycle: a menu that hangs under itself is no longer found
    // the second time.
    std::vector<HMENU> submenus;
    for (const Entry& entry : menu->entries)
        if (entry.submenu)
            submenus.push_back(entry.submenu);
    menuTable().menus.erase(reinterpret_cast<uintptr_t>(handle));
    for (HMENU submenu : submenus)
        destroy(submenu);
}

// Where an entry lives: its menu and index.
struct Location {
    Menu* menu = nullptr;
    size_t index = 0;
};

// By command id the search goes into submenus too, depth first.
bool findById(Menu* menu, UINT id, Location* where, int depth = 0)
{
    if (depth > 64) // a menu hung under itself
        return false;
    for (size_t i = 0; i < menu->entries.size(); ++i) {
        const Entry& entry = menu->entries[i];
        // A plain command matches at once, but an entry with a submenu is tried only after
        // everything inside it. If a popup with id 5 holds a command with id 5, the command is the
        // one found.
        if (entry.id == id && !entry.submenu) {
            *where = Location{menu, i};
            return true;
        }
        if (entry.submenu) {
            Menu* sub = find(entry.submenu);
            if (sub && findById(sub, id, where, depth + 1))
                return true;
            if (entry.id == id) {
                *where = Location{menu, i};
                return true;
            }
        }
    }
    return false;
}

bool locate(HMENU handle, UINT item, bool byPosition, Location* where)
{
    Menu* menu = findOrFail(handle);
    if (!menu)
        return false;
    if (byPosition) {
        // The position is unsigned, so a negative number passed by a caller arrives as a huge one
        // and fails here.
        if (item >= menu->entries.size()) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return false;
        }
        *where = Location{menu, item};
        return true;
    }
    if (!findById(menu, item, where)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return false;
    }
    return true;
}

bool validInfo(LPCMENUITEMINFOW info)
{
    // The caller must set cbSize to the exact structure size before the call; no other field is
    // read until it matches.
    if (!info || info->cbSize != sizeof(MENUITEMINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A null submenu passes, as that is how a caller detaches one from an entry.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !find(info->hSubMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    return true;
}

// Only fields named in the mask are written. The others keep their old values, or the defaults
// when the entry is new, so an insert without MIIM_FTYPE makes a string entry.
void apply(Entry& entry, LPCMENUITEMINFOW info)
{
    if (info->fMask & MIIM_FTYPE)
        entry.type = info->fType;
    if (info->fMask & MIIM_STATE)
        entry.state = info->fState;
    if (info->fMask & MIIM_ID)
        entry.id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
        entry.submenu = info->hSubMenu;
    if (info->fMask & MIIM_STRING)
        entry.text = info->dwTypeData ? info->dwTypeData : L"";
    // This tests the resulting type, not the mask, so text set later on an existing separator is
    // dropped as well.
    if (entry.type & MFT_SEPARATOR) // a separator shows no text
        entry.text.clear();
}

bool removeEntry(HMENU handle, UINT item, UINT flags, bool destroySubmenu)
{
    Location where;
    if (!locate(handle, item, (flags & MF_BYPOSITION) != 0, &where))
        return false;
    // The handle is read before the erase, which destroys the entry holding it. The submenu is
    // destroyed last, when the location is no longer needed.
    const HMENU submenu = where.menu->entries[where.index].submenu;
    where.menu->entries.erase(where.menu->entries.begin() + static_cast<std::ptrdiff_t>(where.index));
    if (destroySubmenu && submenu)
        destroy(submenu);
    return true;
}

void addSystemEntry(Menu& menu, UINT id, const wchar_t* text, UINT state = 0)
{
    Entry entry;
    entry.id = id;
    entry.state = state;
    if (text)
        entry.text = text;
    else
        entry.type = MFT_SEPARATOR;
    menu.entries.push_back(entry);
}

} // namespace

HMENU CreateMenu()
{
    return newMenu();
}

HMENU CreatePopupMenu()
{
    return newMenu();
}

BOOL DestroyMenu(HMENU menu)
{
    if (!findOrFail(menu)) {
        ++menuTable().failedDestroys;
        return FALSE;
    }
    auto& t = menuTable();
    // Each window that uses this menu forgets it before it is destroyed, so GetMenu cannot return
    // the dead handle. The iterator returned by erase carries the loop on, since the erased one is
    // invalid.
    for (auto* owners : {&t.menuBars, &t.systemMenus})
        for (auto it = owners->begin(); it != owners->end();)
            it = it->second == menu ? owners->erase(it) : std::next(it);
    destroy(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return find(menu) != nullptr;
}

HMENU GetSystemMenu(HWND window, BOOL revert)
{
    DWORD style = 0;
    if (!win32::detail::windowStyle(window, &style)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto& systemMenus = menuTable().systemMenus;
    auto it = systemMenus.find(window);
    // Revert is handled before the style test, so the copy goes even if the window no longer has
    // WS_SYSMENU. The next call without revert builds a new copy with the default entries.
    if (revert) {
        if (it != systemMenus.end()) {
            destroy(it->second);
            systemMenus.erase(it);
        }
        return nullptr;
    }
    if (!(style & WS_SYSMENU))
        return nullptr;
    // Later calls get the same handle, so changes a caller made to the copy last until it is
    // reverted or destroyed.
    if (it != systemMenus.end())
        return it->second;
    HMENU handle = newMenu();
    Menu& menu = *find(handle);
    addSystemEntry(menu, SC_RESTORE, L"&Restore", MFS_DISABLED);
    addSystemEntry(menu, SC_MOVE, L"&Move");
    addSystemEntry(menu, SC_SIZE, L"&Size");
    addSystemEntry(menu, SC_MINIMIZE, L"Mi&nimize");
    addSystemEntry(menu, SC_MAXIMIZE, L"Ma&ximize");
    addSystemEntry(menu, 0, nullptr);
    addSystemEntry(menu, SC_CLOSE, L"&Close\tAlt+F4");
    systemMenus.emplace(window, handle);
    return handle;
}

BOOL SetMenu(HWND window, HMENU menu)
{
    DWORD style = 0;
    if (!win32::detail::windowStyle(window, &style)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A null menu takes the bar off the window. The previous menu is not destroyed in either case,
    // so it remains the caller's to destroy or reuse.
    if (menu && !findOrFail(menu))
        return FALSE;
    if (menu)
        menuTable().menuBars[window] = menu;
    else
        menuTable().menuBars.erase(window);
    return TRUE;
}

HMENU GetMenu(HWND window)
{
    auto& bars = menuTable().menuBars;
    auto it = bars.find(window);
    return it == bars.end() ? nullptr : it->second;
}

BOOL DrawMenuBar(HWND window)
{
    DWORD style = 0;
    if (!win32::detail::windowStyle(window, &style)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ++menuTable().draws[window];
    return TRUE;
}

BOOL InsertMenuItemW(HMENU handle, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    Menu* menu = findOrFail(handle);
    if (!menu || !validInfo(info))
        return FALSE;
    Entry entry;
    apply(entry, info);
    if (byPosition) {
        // Positions past the end are clamped: with 3 entries, 0xFFFFFFFF becomes 3 and the new
        // entry goes last.
        const size_t at = item < menu->entries.size() ? item : menu->entries.size();
        menu->entries.insert(menu->entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
        return TRUE;
    }
    Location where;
    // The new entry goes in front of the one found, which may sit in a submenu, so the insert uses
    // the located menu and not the one passed in.
    if (!findById(menu, item, &where)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    where.menu->entries.insert(where.menu->entries.begin() + static_cast<std::ptrdiff_t>(where.index), entry);
    return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    Location where;
    // The structure is checked before the handle, so when both are bad the error is about the
    // structure.
    if (!validInfo(info) || !locate(menu, item, byPosition != FALSE, &where))
        return FALSE;
    apply(where.menu->entries[where.index], info);
    return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info)
{
    Location where;
    if (!validInfo(info) || !locate(menu, item, byPosition != FALSE, &where))
        return FALSE;
    const Entry& entry = where.menu->entries[where.index];
    if (info->fMask & MIIM_FTYPE)
        info->fType = entry.type;
    if (info->fMask & MIIM_STATE)
        info->fState = entry.state;
    if (info->fMask & MIIM_ID)
        info->wID = entry.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = entry.submenu;
    if (info->fMask & MIIM_STRING) {
        // The text is cut to fit, but cch reports the full length: "Close" with cch 4 copies "Clo"
        // and sets cch to 5. With a null buffer only the length is returned, and the next call
        // needs that plus one for the terminator.
        if (info->dwTypeData && info->cch > 0) {
            const size_t count = std::min<size_t>(entry.text.size(), info->cch - 1);
            entry.text.copy(info->dwTypeData, count);
            info->dwTypeData[count] = L'\0';
        }
        info->cch = static_cast<UINT>(entry.text.size());
    }
    return TRUE;
}

int GetMenuItemCount(HMENU handle)
{
    Menu* menu = findOrFail(handle);
    return menu ? static_cast<int>(menu->entries.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position)
{
    // An unknown handle gives the same answer as a bad position and sets no error.
    Menu* menu = find(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->entries.size())
        return 0xFFFFFFFF;
    const Entry& entry = menu->entries[static_cast<size_t>(position)];
    return entry.submenu ? 0xFFFFFFFF : entry.id;
}

HMENU GetSubMenu(HMENU handle, int position)
{
    Menu* menu = find(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->entries.size())
        return nullptr;
    return menu->entries[static_cast<size_t>(position)].submenu;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags)
{
    return removeEntry(menu, item, flags, true) ? TRUE : FALSE;
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags)
{
    return removeEntry(menu, item, flags, false) ? TRUE : FALSE;
}

namespace win32 {

size_t liveMenuCount()
{
    // Submenus and the windows' system menu copies count too, so a leak check must allow for
    // windows still open.
    return menuTable().menus.size();
}

size_t failedMenuDestroyCount()
{
    return menuTable().failedDestroys;
}

int menuBarDrawCount(HWND window)
{
    auto& draws = menuTable().draws;
    // Looking up with find keeps a mere question from adding an entry for the window.
    auto it = draws.find(window);
    return it == draws.end() ? 0 : it->second;
}

namespace detail {

void destroyWindowMenus(HWND window)
{
    auto& t = menuTable();
    for (auto* owners : {&t.menuBars, &t.systemMenus}) {
        auto it = owners->find(window);
        if (it != owners->end()) {
            // If two windows shared this bar, the first has already destroyed it; the second call
            // then finds nothing and only the map entry is removed.
            destroy(it->second);
            owners->erase(it);
        }
    }
    t.draws.erase(window);
}

void resetMenus()
{
    // The handle counter is left running, so handles kept from before the reset stay invalid
    // instead of naming new menus.
    MenuTable& t = menuTable();
    t.menus.clear();
    t.menuBars.clear();
    t.systemMenus.clear();
    t.draws.clear();
    t.failedDestroys = 0;
}

} // namespace detail
} // namespace win32
