// The game window's handle and the message pump (see GameWindow.h).
#include "GameWindow.h"

#include "2d/Director.h"

namespace {

const wchar_t kGameWindowClass[] = L"GLFW30";

LRESULT gameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        cc::Director::getInstance()->end();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

HWND createGameWindow(const std::string& title, int width, int height)
{
    WNDCLASSW cls{};
    cls.lpfnWndProc = gameWindowProc;
    cls.lpszClassName = kGameWindowClass;
    RegisterClassW(&cls); // a second registration fails and the first stays
    return CreateWindowExW(0, kGameWindowClass, win32::toWide(title).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                           0, width, height, nullptr, nullptr, nullptr, nullptr);
}

void pumpWindowMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
