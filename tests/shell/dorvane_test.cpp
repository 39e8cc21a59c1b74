// Dorvane and HandlerPlatform as the scripts call them: results, effects on
// the shell state, the window, the clipboard and the launcher, and the error
// texts. Each test runs Lua in the script engine's own state, where both
// classes are registered as the start-up registers them.
#include "Dorvane.h"
#include "LuaEngine.h"
#include "ShellState.h"
#include "script_state.h"
#include "lua_Dorvane.h"
#include "lua_HandlerPlatform.h"
#include "plain_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// What the launcher window received.
struct LauncherInbox {
    // Counts messages rather than noting one, so a test can also show that no further message
    // came.
    int copies = 0;
    ULONG_PTR kind = 0;
    WPARAM sender = 0;
    std::vector<uint8_t> bytes;
};
// Global because the window procedure has no other way to hand its data to the test; SetUp empties
// it before each test.
LauncherInbox g_inbox;

LRESULT launcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        ++g_inbox.copies;
        g_inbox.kind = data->dwData;
        g_inbox.sender = wParam;
        const auto* bytes = static_cast<const uint8_t*>(data->lpData);
        // The sender's memory is valid only while the message is being handled, so the bytes are
        // copied out here.
        g_inbox.bytes.assign(bytes, bytes + data->cbData);
        // A nonzero answer tells the sender that the data was taken.
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the class and creates a window of it. The window starts visible, so a test that hides
// it sees a real change.
HWND makeWindow(const wchar_t* cls, WNDPROC procedure, const wchar_t* title)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    return CreateWindowExW(0, cls, title, WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

class DorvaneLua : public testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the test as well as after it, so a test does not depend on what ran
        // earlier in the process.
        win32::resetWindows();
        win32::resetClipboard();
        win32::resetDialogs();
        shellState() = ShellState();
        g_inbox = LauncherInbox();
        L = lua_harness::scriptState();
        lua_lua_HanderPlatform_auto_register_module(L);
        lua_Dorvane_register_module(L);
        _main = makeWindow(L"GLFW30", plainProc, L"game");
        // _main is also the handle the tests compare with the clipboard owner and the sender of
        // the exit notice.
        setMainWindow(_main);
    }
    void TearDown() override
    {
        win32::resetWindows();
        win32::resetClipboard();
        // Replacing the whole state also drops the callbacks that the test's scripts stored in it.
        shellState() = ShellState();
    }

    // Runs the code as one chunk. test_done() goes on a line of its own, so a comment at the end
    // of the code cannot swallow it.
    testing::AssertionResult run(const std::string& code) { return lua_harness::runString(L, code + "\ntest_done()"); }

    lua_State* L = nullptr;
    HWND _main = nullptr;
};

TEST_F(DorvaneLua, CommandLineAndApplicationPath)
{
    setCommandLine("-x 1");
    setApplicationPath("/opt/game");
    // The binding leaves the object before the colon out of its count. A point call without
    // arguments has no such object, so the count comes out as 0 - 1 = -1.
    EXPECT_TRUE(run(R"(
        expect_eq(Dorvane:getCommandLine(), "-x 1 --fileparam=", "colon call")
        expect_eq(Dorvane:getApplicationPath(), "/opt/game", "application path")
        expect_error(function() return Dorvane.getCommandLine() end,
            "Dorvane:getCommandLine has wrong number of arguments: -1, was expecting 0\n ", "point call")
        expect_error(function() return Dorvane:getApplicationPath(1) end,
            "Dorvane:getApplicationPath has wrong number of arguments: 1, was expecting 0\n ", "extra argument")
    )"));
}

TEST_F(DorvaneLua, ArgumentErrorsNameTheBindingFunction)
{
    // Calls with a wrong count name the class and method, while calls with a wrong type name the
    // binding function. encrypt also puts the position of the bad argument in front, counted from
    // zero: a table as second argument gives "1 invalid arguments". Each call is wrapped in a
    // function so that expect_error can catch what it raises.
    EXPECT_TRUE(run(R"(
        local cases = {
            {function() Dorvane:setCopyText() end,
             "Dorvane:setCopyText has wrong number of arguments: 0, was expecting 1\n "},
            {function() Dorvane:setCopyText({}) end, "invalid arguments in function 'lua_Dorvane_setCopyText'"},
            {function() Dorvane:setCanClose("yes") end, "invalid arguments in function 'lua_Dorvane_setCanClose'"},
            {function() Dorvane:showWindow(1) end, "invalid arguments in function 'lua_Dorvane_showWindow'"},
            {function() Dorvane:showMessageBox({}) end, "invalid arguments in function 'lua_Dorvane_showMessageBox'"},
            {function() Dorvane:initSDK({}) end, "invalid arguments in function 'lua_Dorvane_initSDK'"},
            {function() Dorvane:encrypt({}, "b") end, "0 invalid arguments in function 'lua_Dorvane_encrypt'"},
            {function() Dorvane:encrypt("a", {}) end, "1 invalid arguments in function 'lua_Dorvane_encrypt'"},
            {function() Dorvane:encrypt("a") end,
             "Dorvane:encrypt has wrong number of arguments: 1, was expecting 2\n "},
            {function() Dorvane:setCloseWindowCallBack(function() end) end,
             "Dorvane:setCloseWindowCallBack has wrong number of arguments: 1, was expecting 2\n "},
            {function() HandlerPlatform:InstallNewVersion({}) end,
             "invalid arguments in function 'lua_lua_HanderPlatform_auto_HandlerPlatform_InstallNewVersion'"},
            {function() HandlerPlatform:InstallNewVersion() end,
             "HandlerPlatform:InstallNewVersion has wrong number of arguments: 0, was expecting 1\n "},
        }
        for i, c in ipairs(cases) do expect_error(c[1], c[2], "case " .. i) end
    )"));
}

TEST_F(DorvaneLua, ResultsOfTheKitEntryPointsAndHandlerPlatform)
{
    // Lua compares tables and functions by identity. f is therefore kept in a local, since a
    // second function literal need not equal the first.
    EXPECT_TRUE(run(R"(
        expect_eq(Dorvane:encrypt("a", "b"), "", "encrypt")
        expect_eq(Dorvane:initSDK("k"), Dorvane, "initSDK")
        expect_eq(Dorvane:loginSdk("k"), Dorvane, "loginSdk")
        expect_eq(Dorvane:showPay("k"), Dorvane, "showPay")
        expect_eq(HandlerPlatform:InstallNewVersion("x"), HandlerPlatform, "InstallNewVersion")
        local f = function() end
        expect_eq(Dorvane:setLoginSDKCallBack(f), f, "setLoginSDKCallBack returns its argument")
    )"));
}

TEST_F(DorvaneLua, LoginCallbackReceivesCodeAndText)
{
    // The callback writes to a global because the check runs later as a separate chunk, which
    // cannot see this chunk's locals.
    ASSERT_TRUE(run(R"(
        Dorvane:setLoginSDKCallBack(function(code, text) login_seen = code .. ":" .. text end)
    )"));
    // Stops here if the script stored nothing, before the callback is called.
    ASSERT_TRUE(shellState().loginResultCallback);
    shellState().loginResultCallback(3, "ok");
    EXPECT_TRUE(run(R"(expect_eq(login_seen, "3:ok", "login result"))"));

    // The forwarder of an outside login: code 0 with the text, code 1 without one.
    EXPECT_TRUE(Dorvane::forwardLoginResult(L"caf\u00e9"));
    // The doubled backslashes leave \195\169 for Lua to read: the two UTF-8 bytes of the é that
    // went in as one wide character.
    EXPECT_TRUE(run("expect_eq(login_seen, '0:caf\\195\\169', 'forwarded text')"));
    EXPECT_TRUE(Dorvane::forwardLoginResult(nullptr));
    EXPECT_TRUE(run(R"(expect_eq(login_seen, "1:", "forwarded without a text"))"));
    shellState().loginResultCallback = nullptr;
    EXPECT_TRUE(Dorvane::forwardLoginResult(L"x")) << "no callback set";
}

TEST_F(DorvaneLua, WindowFunctionsReachTheMainWindow)
{
    EXPECT_TRUE(run(R"(
        expect_eq(Dorvane:showWindow(false), Dorvane, "showWindow result")
        Dorvane:setCanClose(false)
    )"));
    // The window was created visible, so this is the effect of showWindow(false).
    EXPECT_FALSE(IsWindowVisible(_main));
    EXPECT_FALSE(shellState().canCloseFlag);
    EXPECT_TRUE(run("Dorvane:showWindow(true) Dorvane:topWindow()"));
    EXPECT_TRUE(IsWindowVisible(_main));
    EXPECT_TRUE(win32::isTopmost(_main));

    EXPECT_TRUE(run(R"(Dorvane:showMessageBox("disk full"))"));
    EXPECT_EQ(win32::lastMessageBox().text, "disk full");
    // The script passes the text alone; the caption comes from the shell.
    EXPECT_EQ(win32::lastMessageBox().caption, "title");
}

TEST_F(DorvaneLua, CloseCallbackAnswersTheCloseVeto)
{
    EXPECT_FALSE(Dorvane::askCloseWindow()) << "no callback yet";
    // The answer does not follow Lua's own truth rule, under which 0 is true: here 0 refuses the
    // close and 2 allows it. A value that is no function can be stored without an error, but then
    // the close is refused.
    const struct {
        const char* function;
        bool closes;
    } cases[] = {{"function() return true end", true}, {"function() return false end", false},
                 {"function() return 0 end", false},    {"function() return 2 end", true},
                 {"'not a function'", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_TRUE(run(std::string("local r = Dorvane:setCloseWindowCallBack(") + c.function +
                        ", 1234) expect_eq(r, 1234, 'last argument returned unchanged')"));
        EXPECT_EQ(Dorvane::askCloseWindow(), c.closes);
        // The script gets its number 1234 back, while the shell keeps it as text.
        EXPECT_EQ(shellState().launcherWindowText, "1234");
    }
    ASSERT_TRUE(run("Dorvane:setCloseWindowCallBack(nil, {})"));
    // A table has no text form here, so the stored text becomes empty instead of keeping 1234 from
    // the last case.
    EXPECT_EQ(shellState().launcherWindowText, "");
}

TEST_F(DorvaneLua, ExitNoticeReachesTheLauncherWindow)
{
    HWND launcher = makeWindow(L"LauncherClass", launcherProc, L"Launcher");
    ASSERT_NE(launcher, nullptr);
    // The script names the launcher window by its handle, written as a decimal number.
    const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(launcher));
    ASSERT_TRUE(run("Dorvane:setCloseWindowCallBack(function() return true end, '" + handle + "')"));
    testing::internal::CaptureStdout();
    const bool ran = run("expect_eq(Dorvane:exitGame(), Dorvane, 'exitGame result')");
    // The capture ends before the assertion on ran, so a failing script does not leave stdout
    // captured for later tests.
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran);
    EXPECT_NE(output.find("windStr:" + handle), std::string::npos);

    ASSERT_EQ(g_inbox.copies, 1);
    EXPECT_EQ(g_inbox.kind, 1u);
    // WM_COPYDATA carries the sending window in wParam.
    EXPECT_EQ(g_inbox.sender, reinterpret_cast<WPARAM>(_main));
    // The block is an int32 at 0, a text field at 4 and an int32 at 524. The field takes 524 - 4 =
    // 520 bytes, or 260 UTF-16 units, and 4 + 520 + 4 = 528.
    ASSERT_EQ(g_inbox.bytes.size(), 528u);
    std::vector<uint8_t> expected(528, 0);
    expected[0] = 1;   // int32 1
    expected[4] = '1'; // UTF-16 "1", then zero units
    expected[524] = 1; // int32 1
    // Comparing the whole block also requires the unused part of the text field to be zero.
    EXPECT_EQ(g_inbox.bytes, expected);

    // A launcher that is gone, or a text that is no number: nothing is sent.
    DestroyWindow(launcher);
    ASSERT_TRUE(run("Dorvane:setCloseWindowCallBack(function() end, 'abc')"));
    testing::internal::CaptureStdout();
    Dorvane::notifyLauncherExit();
    testing::internal::GetCapturedStdout();
    // Still the one message from exitGame above.
    EXPECT_EQ(g_inbox.copies, 1);
}

TEST_F(DorvaneLua, CopyTextIsPlacedOwnedByTheMainWindow)
{
    EXPECT_TRUE(run("Dorvane:setCopyText('caf\\195\\169 \\228\\184\\173')"));
    // The text goes in as its UTF-8 bytes: 3 for "caf", 2 for é, 1 for the space and 3 for the
    // last character make 9, and a zero follows.
    EXPECT_EQ(win32::clipboardBytes(CF_TEXT), std::string("caf\xC3\xA9 \xE4\xB8\xAD", 9) + '\0');
    EXPECT_EQ(GetClipboardOwner(), _main);

    // The text ends at its first zero byte.
    EXPECT_TRUE(run("Dorvane:setCopyText('ab\\0cd')"));
    // The explicit length 3 keeps the terminating zero in the expected string.
    EXPECT_EQ(win32::clipboardBytes(CF_TEXT), std::string("ab\0", 3));
}

TEST_F(DorvaneLua, CopyTextNeverLeavesTheClipboardEmptied)
{
    // Placing text means emptying the clipboard first. The old text can survive a failure only if
    // memory, owner window and access are secured before that step. In each case the script itself
    // runs without an error.
    win32::setClipboardBytes(CF_TEXT, std::string("old\0", 4));
    win32::failGlobalAllocAfter(0);
    EXPECT_TRUE(run("Dorvane:setCopyText('new')"));
    win32::failGlobalAllocAfter(-1);
    EXPECT_EQ(win32::clipboardBytes(CF_TEXT), std::string("old\0", 4)) << "no memory";

    setMainWindow(nullptr);
    EXPECT_TRUE(run("Dorvane:setCopyText('new')"));
    EXPECT_EQ(win32::clipboardBytes(CF_TEXT), std::string("old\0", 4)) << "no owner window";

    // Restored so that the open clipboard is the one obstacle left in the next case.
    setMainWindow(_main);
    ASSERT_TRUE(OpenClipboard(nullptr)); // another program holds the clipboard
    EXPECT_TRUE(run("Dorvane:setCopyText('new')"));
    // Closed again so that the clipboard is not left held after this test.
    CloseClipboard();
    EXPECT_EQ(win32::clipboardBytes(CF_TEXT), std::string("old\0", 4)) << "clipboard busy";
}
