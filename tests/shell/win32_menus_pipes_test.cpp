// The stand-in's menus, pipes and process ends as the player's services rely
// on them: what destroys a submenu and what only detaches it, the system
// menu's copy, menus going with their window, and pipes that the player reads
// without blocking.
#include "windows_stub.h"
#include "plain_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds menu trees, pipes and a child process through Win32 calls and checks return values, last
// errors and live counts. The menu tests first reset the windows, because classes and menus are
// kept for the whole process, and then grow their trees with appendEntry, which puts an entry at
// the end of a menu and hangs an optional submenu under it. The pipe tests check what a reader
// learns without blocking, then close each handle they opened.
BOOL appendEntry(HMENU menu, UINT id, const wchar_t* text, HMENU submenu = nullptr)
{
    // InsertMenuItemW takes its text through a non-const pointer, so the literal is copied into a
    // string that outlives the call.
    std::wstring title = text;
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
    info.wID = id;
    info.hSubMenu = submenu;
    info.dwTypeData = title.data();
    return InsertMenuItemW(menu, 0xFFFF, TRUE, &info);
}

} // namespace

TEST(StandInMenus, DeleteDestroysSubmenusAndRemoveDetachesThem)
{
    win32::resetWindows();
    HMENU bar = CreateMenu();
    HMENU first = CreatePopupMenu();
    HMENU second = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    ASSERT_TRUE(appendEntry(bar, 10, L"First", first));
    ASSERT_TRUE(appendEntry(bar, 20, L"Second", second));
    ASSERT_TRUE(appendEntry(second, 21, L"Inner", inner));
    ASSERT_TRUE(appendEntry(inner, 22, L"Leaf"));

    // By command id the search reaches into submenus.
    EXPECT_TRUE(DeleteMenu(bar, 22, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(inner), 0);
    EXPECT_FALSE(DeleteMenu(bar, 22, MF_BYCOMMAND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));

    // Detaching leaves first without an owner, so the test has to destroy it itself further down.
    EXPECT_TRUE(RemoveMenu(bar, 10, MF_BYCOMMAND));
    EXPECT_TRUE(IsMenu(first)) << "only detached";
    // With entry 10 gone, Second has moved up to position 0; its submenu and the one nested in
    // that are destroyed together.
    EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(second));
    EXPECT_FALSE(IsMenu(inner)) << "a deleted entry's submenus go with it";
    EXPECT_EQ(GetMenuItemCount(bar), 0);

    const size_t failed = win32::failedMenuDestroyCount();
    EXPECT_TRUE(DestroyMenu(first));
    EXPECT_FALSE(DestroyMenu(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(win32::failedMenuDestroyCount(), failed + 1);
    EXPECT_TRUE(DestroyMenu(bar));

    MENUITEMINFOW wrongSize{};
    wrongSize.cbSize = 48;
    EXPECT_FALSE(InsertMenuItemW(CreateMenu(), 0, TRUE, &wrongSize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(StandInMenus, SystemMenusAndMenuBarsGoWithTheirWindow)
{
    win32::resetWindows();
    WNDCLASSW cls{};
    cls.lpfnWndProc = plainProc;
    cls.lpszClassName = L"MenuOwner";
    RegisterClassW(&cls);
    // WS_OVERLAPPEDWINDOW contains WS_SYSMENU, which the style 0 of the second window lacks.
    HWND framed = CreateWindowExW(0, L"MenuOwner", L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
    HWND bare = CreateWindowExW(0, L"MenuOwner", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetSystemMenu(bare, FALSE), nullptr) << "no WS_SYSMENU";

    HMENU system = GetSystemMenu(framed, FALSE);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetSystemMenu(framed, FALSE), system) << "one copy per window";
    EXPECT_EQ(GetMenuItemID(system, GetMenuItemCount(system) - 1), static_cast<UINT>(SC_CLOSE));
    // TRUE asks for the revert and returns null, so the handle held in system is stale from here.
    EXPECT_EQ(GetSystemMenu(framed, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(system)) << "a revert destroys the copy";

    system = GetSystemMenu(framed, FALSE);
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    appendEntry(bar, 1, L"Popup", popup);
    ASSERT_TRUE(SetMenu(bare, bar));
    EXPECT_EQ(GetMenu(bare), bar);
    DestroyWindow(bare);
    DestroyWindow(framed);
    // bar falls with bare, popup with bar as its submenu, and system with framed.
    EXPECT_FALSE(IsMenu(bar) || IsMenu(popup) || IsMenu(system));
    EXPECT_EQ(win32::liveMenuCount(), 0u);
}

TEST(StandInPipes, PeekReadAndTheEndsOfAPipe)
{
    const size_t handles = win32::openHandleCount();
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &attributes, 0));
    // Starts at 99 so that the 0 checked below must have been written by the peek.
    DWORD waiting = 99;
    ASSERT_TRUE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(waiting, 0u) << "an empty pipe does not block the question";
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(writeEnd, "hello", 5, &count, nullptr));
    ASSERT_TRUE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(waiting, 5u);
    char buffer[8] = {};
    ASSERT_TRUE(ReadFile(readEnd, buffer, 3, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "hel");
    ASSERT_TRUE(CloseHandle(writeEnd));
    ASSERT_TRUE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr)) << "data left: not broken yet";
    ASSERT_TRUE(ReadFile(readEnd, buffer, 8, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "lo");
    // A broken pipe is reported only once both hold: the writer is closed and the last byte has
    // been read.
    EXPECT_FALSE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    ASSERT_TRUE(CloseHandle(readEnd));

    // Closed and foreign handles are refused, not followed.
    EXPECT_FALSE(CloseHandle(readEnd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int foreign = 0;
    EXPECT_FALSE(ReadFile(&foreign, buffer, 1, &count, nullptr));
    EXPECT_FALSE(GetExitCodeProcess(&foreign, &count));
    EXPECT_EQ(win32::openHandleCount(), handles);
}

TEST(StandInPipes, StandardHandlesReachTheChildAndTerminateSetsTheCode)
{
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &attributes, 0));
    // Both ends were created inheritable; clearing the flag here leaves the child only the write
    // end.
    ASSERT_TRUE(SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    // CreateProcessW may modify its command line, so it is an array, not a literal. exec puts
    // sleep in the shell's place, so the process terminated below is the one still running.
    WCHAR line[] = L"/bin/sh -c \"echo out; echo err >&2; exec sleep 30\"";
    ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
    std::string seen;
    char buffer[64];
    DWORD count = 0;
    // The child stays alive and the parent keeps its own write end, so the pipe does not end here;
    // stopping at 8 bytes, 4 for each line, avoids a read that would block. The two lines may
    // arrive in separate reads.
    while (seen.size() < 8 && ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) && count > 0)
        seen.append(buffer, count);
    EXPECT_EQ(seen, "out\nerr\n");

    // A wait of 0 ms only polls: it times out while the child sleeps, and after TerminateProcess
    // it must already succeed.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    ASSERT_TRUE(TerminateProcess(process.hProcess, 7));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(TerminateProcess(process.hProcess, 8)) << "an ended process cannot be ended again";
    for (HANDLE handle : {process.hProcess, process.hThread, readEnd, writeEnd})
        EXPECT_TRUE(CloseHandle(handle));
}

TEST(StandInDirectories, CurrentDirectoryFitsOrTellsItsSize)
{
    WCHAR small[2] = {L'x', L'y'};
    // Two characters hold at most a one-character path and its terminator, so the test needs to
    // run outside the root directory.
    const DWORD needed = GetCurrentDirectoryW(2, small);
    EXPECT_GT(needed, 2u);
    EXPECT_EQ(small[0], L'x') << "a short buffer is not written";
    std::wstring full(needed, L'\0');
    // The refused call counts the terminator and the successful one does not: a path of 9
    // characters gives 10, then 9.
    EXPECT_EQ(GetCurrentDirectoryW(needed, full.data()), needed - 1);
    EXPECT_EQ(full[needed - 1], L'\0');
}
