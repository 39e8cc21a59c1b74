// The stand-in's windows and processes as the shell relies on them: posted
// messages wait for the pump, a replaced procedure can hand on to the old
// one, sends to a destroyed window fail, and processes start and end.
#include "GameWindow.h"
#include "windows_stub.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives each window test a window of class "Seeing" whose procedure notes every message in g_seen
// before default handling, so the tests can read which messages arrived and in what order. The
// tests empty g_seen right before the step they judge, leaving out what creation and setup
// brought. The process test at the end uses no window and only follows a child from start to exit
// code.
std::vector<UINT> g_seen;

// Noting comes before DefWindowProcW because that call can send further messages: on WM_CLOSE it
// destroys the window, and WM_DESTROY must be listed second.
LRESULT seeingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Has to be set before anything but WM_USER reaches frontProc, which hands the rest on through it.
WNDPROC g_previous = nullptr;
LRESULT frontProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return 42;
    return CallWindowProcW(g_previous, window, message, wParam, lParam);
}

} // namespace

class StandInWindows : public testing::Test {
protected:
    void SetUp() override
    {
        // A class left over from an earlier test would make the first RegisterClassW return 0.
        win32::resetWindows();
        g_seen.clear();
        WNDCLASSW cls{};
        cls.lpfnWndProc = seeingProc;
        cls.lpszClassName = L"Seeing";
        ASSERT_NE(RegisterClassW(&cls), 0);
        EXPECT_EQ(RegisterClassW(&cls), 0) << "a class is registered once";
        // Class names are matched without regard to case, so "seeing" finds "Seeing".
        _window = CreateWindowExW(0, L"seeing", L"Launcher", 0, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(_window, nullptr);
    }
    void TearDown() override { win32::resetWindows(); }
    HWND _window = nullptr;
};

TEST_F(StandInWindows, PostedMessagesWaitForThePump)
{
    g_seen.clear();
    EXPECT_TRUE(PostMessageW(_window, WM_USER, 0, 0));
    EXPECT_TRUE(PostMessageW(_window, WM_USER + 1, 0, 0));
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(win32::pendingMessageCount(), 2u);
    pumpWindowMessages();
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_USER, WM_USER + 1}));
    EXPECT_EQ(win32::pendingMessageCount(), 0u);
}

TEST_F(StandInWindows, ReplacedProcedureHandsOnToThePreviousOne)
{
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&frontProc)));
    EXPECT_EQ(g_previous, &seeingProc);
    g_seen.clear();
    EXPECT_EQ(SendMessageW(_window, WM_USER, 0, 0), 42);
    EXPECT_TRUE(g_seen.empty());
    SendMessageW(_window, WM_USER + 5, 0, 0);
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_USER + 5});
}

TEST_F(StandInWindows, FindPlaceAndDestroy)
{
    EXPECT_EQ(FindWindowW(L"SEEING", nullptr), _window);
    EXPECT_EQ(FindWindowW(nullptr, L"launcher"), _window);
    EXPECT_EQ(FindWindowW(L"Other", nullptr), nullptr);

    g_seen.clear();
    // The size stays 300 x 200, so no WM_SIZE follows, and the bottom edge becomes 300 + 200 =
    // 500.
    EXPECT_TRUE(MoveWindow(_window, 100, 300, 300, 200, FALSE));
    EXPECT_EQ(g_seen, std::vector<UINT>{WM_MOVE}) << "moved, same size";
    RECT rect{};
    EXPECT_TRUE(GetWindowRect(_window, &rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.bottom, 500);

    // Left in the queue on purpose, so that the destroy has a posted message to drop.
    PostMessageW(_window, WM_USER, 0, 0);
    g_seen.clear();
    EXPECT_TRUE(SendMessageW(_window, WM_CLOSE, 0, 0) == 0);
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY})) << "the default procedure destroys on close";
    EXPECT_FALSE(IsWindow(_window));
    EXPECT_EQ(win32::pendingMessageCount(), 0u) << "its posted messages go with it";
    // A send may also return 0 on success, so the last error is cleared first to tell the failure
    // apart.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(_window, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageW(_window, WM_USER, 0, 0));
}

TEST(StandInProcesses, StartWaitAndExitCode)
{
    WCHAR commandLine[] = L"/bin/sh -c \"exit 3\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    // Without this wait the code read next could still be STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(CloseHandle(process.hThread));
    EXPECT_TRUE(CloseHandle(process.hProcess));

    WCHAR missing[] = L"/nonexistent/program --flag";
    EXPECT_FALSE(CreateProcessW(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
