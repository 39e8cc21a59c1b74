// The window procedure of test windows that only need to exist.
#pragma once

#include "windows_stub.h"

inline LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}
