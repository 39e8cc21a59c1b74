// The shell's window procedure, reached through SendMessageW as Windows would
// reach it: the close veto, debug text sent as copy data, dropped files and
// menu commands. The procedure it was put in front of is a recording one.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "AppEvent.h"
#include "ShellState.h"
#include "SimulatorWin.h"
#include "base/EventListenerCustom.h"
#include "menu_doubles.h"
#include "temp_folder.h"

#include "file_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// Sends messages to a window whose own procedure is recordingProc, with the shell's procedure
// hooked in front of it. An answer of 7 and an entry in g_passedOn show that the shell handed a
// message on; 0 and no entry show that it kept it. Effects are read from elsewhere: the debug log,
// the dialog double, or events caught by listeners on the Director's dispatcher. The fixture
// resets windows, dialogs and shell state for each test, while the SimulatorWin instance is shared
// by all. The last tests call the shell directly, without a window.
std::vector<UINT> g_passedOn;

// Never calls the default procedure, so a WM_CLOSE that gets here is noted but does not destroy
// the window.
LRESULT recordingProc(HWND, UINT message, WPARAM, LPARAM)
{
    g_passedOn.push_back(message);
    return 7;
}


} // namespace

class WindowProc : public testing::Test {
protected:
    void SetUp() override
    {
        win32::resetWindows();
        win32::resetDialogs();
        // Drops a closeWindowCallback set by an earlier test, which would change the answer to
        // WM_CLOSE.
        shellState() = ShellState();
        g_passedOn.clear();
        WNDCLASSW cls{};
        cls.lpfnWndProc = recordingProc;
        cls.lpszClassName = L"RecordingGame";
        ASSERT_NE(RegisterClassW(&cls), 0);
        _window = CreateWindowExW(0, L"RecordingGame", L"game", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(_window, nullptr);
        // Messages sent during creation are forgotten, so the tests count only what comes through
        // the hook.
        g_passedOn.clear();
        SimulatorWin::getInstance();
        SimulatorWin::hookWindowProc(_window);
    }
    void TearDown() override { win32::resetWindows(); }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageW(_window, message, wParam, lParam);
    }

    HWND _window = nullptr;
};

TEST_F(WindowProc, CloseIsVetoedUnlessTheCallbackAnswersTrue)
{
    EXPECT_EQ(send(WM_CLOSE), 0);
    EXPECT_TRUE(g_passedOn.empty()) << "no callback: the close must not reach the game window";

    shellState().closeWindowCallback = [] { return false; };
    EXPECT_EQ(send(WM_CLOSE), 0);
    EXPECT_TRUE(g_passedOn.empty());

    shellState().closeWindowCallback = [] { return true; };
    EXPECT_EQ(send(WM_CLOSE), 7);
    EXPECT_EQ(g_passedOn, std::vector<UINT>{WM_CLOSE});
}

TEST_F(WindowProc, DebugCopyDataIsWrittenWithinItsByteCount)
{
    TempFolder folder;
    const std::string name = folder.file("debug.log");
    SimulatorWin::getInstance()->openDebugLog(name);

    char abc[] = "abc";
    // Only data tagged 1 is logged. Its 4 bytes include the terminator, yet the line written is
    // "abc" and a newline.
    COPYDATASTRUCT debug{1, sizeof abc, abc};
    EXPECT_EQ(send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&debug)), 7);
    COPYDATASTRUCT other{2, sizeof abc, abc};
    send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other));
    // No terminator inside the stated bytes: the text stops at the count.
    char unterminated[] = {'x', 'y', 'z', 'w'};
    COPYDATASTRUCT cut{1, 2, unterminated};
    send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cut));

    EXPECT_EQ(fileText(name), "abc\nxy\n");
    EXPECT_EQ(g_passedOn.size(), 3u) << "copy data is passed on in every case";
    SimulatorWin::getInstance()->openDebugLog("/nonexistent-dir/debug.log");
}

TEST_F(WindowProc, ADropPostsOneEventWithTheFirstPath)
{
    std::vector<std::string> received;
    auto* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    auto* listener = dispatcher->addCustomEventListener("APP.EVENT.DROP", [&received](cc::EventCustom* event) {
        auto* app = dynamic_cast<AppEvent*>(event);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->getEventType(), APP_EVENT_DROP);
        received.push_back(app->getDataString());
    });

    // Three paths go in but one event comes out; the two wide characters arrive as six bytes of
    // UTF-8.
    HDROP drop = win32::createDrop({L"/games/\u4e2d\u6587/one", L"/games/two", L"/games/three"});
    EXPECT_EQ(send(WM_DROPFILES, reinterpret_cast<WPARAM>(drop)), 7);
    EXPECT_EQ(received, std::vector<std::string>{"/games/\xE4\xB8\xAD\xE6\x96\x87/one"});
    EXPECT_EQ(win32::openDropCount(), 0u) << "the drop is finished";

    HDROP empty = win32::createDrop({});
    send(WM_DROPFILES, reinterpret_cast<WPARAM>(empty));
    EXPECT_EQ(received.size(), 1u);
    DragFinish(empty);
    // The dispatcher outlives this test and the listener refers to the local vector, so it must be
    // removed here.
    dispatcher->removeEventListener(listener);
}

TEST_F(WindowProc, AboutCommandOpensTheDialogAndAcceleratorsDoNot)
{
    const int before = win32::lastDialog().count;
    // A high word of 1 marks an accelerator; the same id opens the dialog only with a high word of
    // 0.
    send(WM_COMMAND, MAKEWPARAM(32778, 1));
    send(WM_SYSCOMMAND, MAKEWPARAM(32778, 1));
    EXPECT_EQ(win32::lastDialog().count, before);

    send(WM_COMMAND, MAKEWPARAM(32778, 0));
    EXPECT_EQ(win32::lastDialog().count, before + 1);
    EXPECT_EQ(win32::lastDialog().templateId, 203);
    EXPECT_EQ(win32::lastDialog().result, IDOK);

    win32::setDialogAnswer(IDCANCEL);
    send(WM_SYSCOMMAND, MAKEWPARAM(32778, 0));
    EXPECT_EQ(win32::lastDialog().result, IDCANCEL);
    EXPECT_EQ(g_passedOn.size(), 4u) << "commands are passed on";
}

TEST_F(WindowProc, MenuCommandsPostTheItemsMenuEvent)
{
    menutest::Player player;
    player::PlayerMenuItem* plain = player.menus.addItem("my.item", "Item");
    player::PlayerMenuItem* quoted = player.menus.addItem("say \"hi\"", "Quoted");
    struct Received {
        int type;
        std::string data;
        void* userData;
    };
    std::vector<Received> received;
    auto* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    auto* listener = dispatcher->addCustomEventListener("APP.EVENT", [&received](cc::EventCustom* event) {
        auto* app = dynamic_cast<AppEvent*>(event);
        ASSERT_NE(app, nullptr);
        received.push_back({app->getEventType(), app->getDataString(), app->getUserData()});
    });

    // 4097 and 4098 are the ids of the first and second item added above.
    EXPECT_EQ(send(WM_COMMAND, MAKEWPARAM(4097, 0)), 7);
    send(WM_SYSCOMMAND, MAKEWPARAM(4098, 0));
    // An accelerator, a system command and an unknown id find no item.
    send(WM_COMMAND, MAKEWPARAM(4097, 1));
    send(WM_SYSCOMMAND, MAKEWPARAM(0xF060, 0));
    send(WM_COMMAND, MAKEWPARAM(4200, 0));

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, APP_EVENT_MENU);
    EXPECT_EQ(received[0].data, R"({"data":"my.item","name":"menuClicked"})");
    EXPECT_EQ(received[0].userData, plain);
    EXPECT_EQ(received[1].data, R"({"data":"say \"hi\"","name":"menuClicked"})") << "the id stays a JSON string";
    EXPECT_EQ(received[1].userData, quoted);
    EXPECT_EQ(g_passedOn.size(), 5u) << "commands are passed on";
    dispatcher->removeEventListener(listener);
}

TEST_F(WindowProc, DestroyStopsAcceptingDroppedFiles)
{
    // Turned on first, since otherwise the check after the destroy would hold without any work by
    // the shell.
    DragAcceptFiles(_window, TRUE);
    EXPECT_TRUE(DestroyWindow(_window));
    EXPECT_FALSE(win32::acceptsDroppedFiles(_window));
    EXPECT_EQ(g_passedOn, std::vector<UINT>{WM_DESTROY});
}

TEST(ShellDpi, ScaleTableAndFrame)
{
    // The scale steps up at 120, 144 and 192 dpi and rounds down between them: 143 gives 1.25 and
    // 144 gives 1.5. Below 96 it stays 1, and 288 still gives 2.
    const struct {
        int dpi;
        float scale;
    } cases[] = {{96, 1.0f},   {72, 1.0f},  {119, 1.0f}, {120, 1.25f}, {143, 1.25f},
                 {144, 1.5f},  {191, 1.5f}, {192, 2.0f}, {288, 2.0f}};
    for (const auto& c : cases) {
        win32::setScreenDpi(c.dpi);
        EXPECT_FLOAT_EQ(SimulatorWin::screenDpiScale(), c.scale) << c.dpi;
    }
    win32::setScreenDpi(0);

    cc::Size window;
    // The scale ends up in one place only. With false the window keeps 960 x 640 and 1.25 is
    // returned; with true the window grows to 960 * 1.5 = 1440 by 640 * 1.5 = 960 and 1 is
    // returned.
    EXPECT_FLOAT_EQ(SimulatorWin::frameForScreen(cc::Size(960, 640), false, 1.25f, &window), 1.25f);
    EXPECT_EQ(window.width, 960);
    EXPECT_EQ(window.height, 640);
    EXPECT_FLOAT_EQ(SimulatorWin::frameForScreen(cc::Size(960, 640), true, 1.5f, &window), 1.0f);
    EXPECT_EQ(window.width, 1440);
    EXPECT_EQ(window.height, 960);
}

TEST(ShellProcess, TooLongACommandLineStartsNothing)
{
    ProjectConfig config;
    // The address alone takes 1100 characters, enough to push the command line past what the shell
    // accepts.
    config.setListenAddress(std::string(1100, 'a'));
    EXPECT_FALSE(SimulatorWin::getInstance()->openPlayerProcess(config));
}

TEST(ShellFolders, DocumentsAndProgramFolders)
{
    // Puts a variable back when the test ends, also after a failed assertion, unsetting it if it
    // was not set before. had is declared before value because value's initializer reads it.
    struct EnvKeeper {
        std::string name;
        bool had;
        std::string value;
        explicit EnvKeeper(const char* n) : name(n), had(std::getenv(n) != nullptr), value(had ? std::getenv(n) : "") {}
        ~EnvKeeper() { had ? setenv(name.c_str(), value.c_str(), 1) : unsetenv(name.c_str()); }
    } home("HOME"), documents("XDG_DOCUMENTS_DIR");
    SimulatorWin* shell = SimulatorWin::getInstance();

    // HOME gives the folder only while XDG_DOCUMENTS_DIR is unset; either way the result ends in a
    // slash.
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", "/home/\xE4\xB8\xAD", 1);
    EXPECT_EQ(shell->getDocumentsDirectory(), "/home/\xE4\xB8\xAD/Documents/");
    setenv("XDG_DOCUMENTS_DIR", "/srv/docs", 1);
    EXPECT_EQ(shell->getDocumentsDirectory(), "/srv/docs/");
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("HOME");
    EXPECT_EQ(shell->getDocumentsDirectory(), "") << "no documents folder";

    char exe[4096] = {};
    // readlink adds no terminator; reading one byte less than the array holds leaves a zero at the
    // end.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string program = exe;
    EXPECT_EQ(shell->getExeFullDirectory(), program.substr(0, program.rfind('/')));
    EXPECT_EQ(shell->getExeFullDirectory(), shell->getExeDirectory());
}
