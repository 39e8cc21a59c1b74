// What the stand-in's native menus hold, read back as Windows callers read
// it, for the menu tests.
#pragma once

#include "windows_stub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reads entries of a native menu into plain values, so that tests can compare type, state, id,
// submenu and UTF-8 text directly.
struct MenuEntry {
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    HMENU submenu = nullptr;
    std::string text;
};

inline MenuEntry menuEntryAt(HMENU menu, int position)
{
    WCHAR text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    // The text is written into the local buffer, up to 127 characters and a zero, and converted
    // before the buffer goes out of scope.
    info.dwTypeData = text;
    info.cch = 128;
    EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) << "position " << position;
    return MenuEntry{info.fType, info.fState, info.wID, info.hSubMenu, win32::toUtf8(text)};
}

inline std::vector<std::string> menuTexts(HMENU menu)
{
    std::vector<std::string> result;
    // The count includes separators, so they take a place in the result too.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        result.push_back(menuEntryAt(menu, i).text);
    return result;
}
