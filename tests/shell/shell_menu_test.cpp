// The shell's development menus: the items buildMenus puts on the player's
// menu service, what a click on each does (through a shell whose new player
// process and quit are recorded), and a dropped project folder.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/headless/GLViewImpl.h"
#include "AppEvent.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "SimulatorWin.h"
#include "menu_doubles.h"
#include "menu_entries.h"
#include "platform/FileUtils.h"
#include "platform/win32/PlayerWin.h"
#include "recording_shell.h"
#include "runtime/RuntimeEngine.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace {

// Global because a window procedure is a plain function that gets no test object. It gathers the
// messages of all windows whose class uses recordingGameProc, so SetUp has to empty it for each
// test.
std::vector<UINT> g_gameMessages;

// Notes the message and answers 0 without calling DefWindowProc, so no default handling follows.
LRESULT recordingGameProc(HWND, UINT message, WPARAM, LPARAM)
{
    g_gameMessages.push_back(message);
    return 0;
}

// Builds the event of a menu click: the item travels as a bare pointer in the user data, the JSON
// text in the data string. The event does not keep the item alive here, so the item has to outlast
// it. Taking the text as a parameter lets a test pass malformed data.
std::unique_ptr<AppEvent> menuClick(player::PlayerMenuItem* item, const std::string& data)
{
    auto event = std::make_unique<AppEvent>("APP.EVENT", APP_EVENT_MENU);
    event->setUserData(item);
    event->setDataString(data);
    return event;
}

// The well-formed click: for EXIT_MENU the text is {"data":"EXIT_MENU","name":"menuClicked"}. The
// id is pasted in without escaping, so it must hold no quotes or backslashes.
std::unique_ptr<AppEvent> menuClick(player::PlayerMenuItem* item)
{
    return menuClick(item, R"({"data":")" + item->getMenuId() + R"(","name":"menuClicked"})");
}

// Restores the engine's search paths, which every runtime configuration
// extends, and the project-file reader that a drop reads into.
class RuntimeKeeper {
public:
    RuntimeKeeper() : _paths(cc::FileUtils::getInstance()->getOriginalSearchPaths()) {}
    ~RuntimeKeeper()
    {
        cc::FileUtils::getInstance()->setSearchPaths(_paths);
        // Throws away the reader with the entry a test's config.json put into it, so that later
        // tests do not inherit it.
        ConfigJsonReader::destroyInstance();
    }

private:
    std::vector<std::string> _paths;
};

} // namespace

// Gives each test a game window, a player with a recording menu service and a shell that has that
// window but has not built its menus. Tests either send clicks straight to shell.onMenuEvent or
// call buildMenus first. Some replace the player, because there is one per process.
class ShellMenus : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the registration: RegisterClassW fails for a name that is already taken,
        // and SetUp registers "MenuGame" anew for every test.
        win32::resetWindows();
        win32::resetDialogs();
        g_gameMessages.clear();
        WNDCLASSW cls{};
        cls.lpfnWndProc = recordingGameProc;
        cls.lpszClassName = L"MenuGame";
        ASSERT_NE(RegisterClassW(&cls), 0);
        // Left 100 and top 300 come back in the tests as the window offset (100, 300) handed to a
        // new player.
        _window = CreateWindowExW(0, L"MenuGame", L"game", 0, 100, 300, 480, 320, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(_window, nullptr);
        // Emptied a second time, since creating a window can send messages of its own; a test then
        // counts just what it causes.
        g_gameMessages.clear();
        shell.setWindow(_window);
    }
    void TearDown() override { win32::resetWindows(); }

    // A player's item that the service knows, as buildMenus would add it.
    player::PlayerMenuItem* item(const std::string& menuId) { return player->menus.addItem(menuId, menuId, "", 9999); }

    // A pointer, so that a test can drop this player early with reset(), to run without a menu
    // service or to make room for another player. Declared before the shell, it is destroyed after
    // it.
    std::unique_ptr<menutest::Player> player = std::make_unique<menutest::Player>();
    RecordingShell shell;
    HWND _window = nullptr;
};

TEST_F(ShellMenus, BuildMenusPutsTheItemTableOnTheMenuService)
{
    // The expected order is head, 14 presets, tail: 3 + 14 + 12 = 29 items as pairs of id and
    // parent id, where an empty parent marks a top-level menu.
    std::vector<std::string> presetIds;
    for (int index = 0; index < 14; ++index)
        presetIds.push_back("VIEWSIZE_ITEM_MENU_" + std::to_string(index));
    const std::vector<std::pair<std::string, std::string>> head{
        {"FILE_MENU", ""}, {"EXIT_MENU", "FILE_MENU"}, {"VIEW_MENU", ""}};
    // This is the order of adding, not of display: the refresh items belong to View but are added
    // after Help and its About item.
    const std::vector<std::pair<std::string, std::string>> tail{
        {"DIRECTION_MENU_SEP", "VIEW_MENU"},  {"DIRECTION_PORTRAIT_MENU", "VIEW_MENU"},
        {"DIRECTION_LANDSCAPE_MENU", "VIEW_MENU"}, {"VIEW_SCALE_MENU_SEP", "VIEW_MENU"},
        {"VIEW_SCALE_MENU_100", "VIEW_MENU"}, {"VIEW_SCALE_MENU_75", "VIEW_MENU"},
        {"VIEW_SCALE_MENU_50", "VIEW_MENU"},  {"VIEW_SCALE_MENU_25", "VIEW_MENU"},
        {"HELP_MENU", ""},                    {"ABOUT_MENUITEM", "HELP_MENU"},
        {"REFRESH_MENU_SEP", "VIEW_MENU"},    {"REFRESH_MENU", "VIEW_MENU"}};
    std::vector<std::pair<std::string, std::string>> expected = head;
    for (const std::string& id : presetIds)
        expected.emplace_back(id, "VIEW_MENU");
    expected.insert(expected.end(), tail.begin(), tail.end());

    // The preset check ignores orientation: 960 x 640 checks preset 1, which is listed as 640x960,
    // while the direction item tells the two apart. 640 x 1136 is preset 2 as listed and taller
    // than wide, so it is portrait.
    const struct {
        cc::Size frame;
        float scale;
        std::set<std::string> checked;
    } cases[] = {
        {cc::Size(640, 1136), 0.5f, {"VIEWSIZE_ITEM_MENU_2", "DIRECTION_PORTRAIT_MENU", "VIEW_SCALE_MENU_50"}},
        {cc::Size(960, 640), 0.75f, {"VIEWSIZE_ITEM_MENU_1", "DIRECTION_LANDSCAPE_MENU", "VIEW_SCALE_MENU_75"}},
        // No preset, square, and a scale without an item: the 100 item.
        {cc::Size(500, 500), 0.8f, {"VIEW_SCALE_MENU_100"}},
    };
    // Each case below makes its own player, so the fixture's has to go first.
    player.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.frame.width)) + " x " + std::to_string(int(c.frame.height)) + " at " +
                     std::to_string(c.scale));
        // A fresh player and shell for each round start from an empty item list; both are
        // destroyed at the end of the round, before the next pair is made.
        menutest::Player casePlayer;
        RecordingShell caseShell;
        caseShell.project().setFrameSize(c.frame);
        caseShell.project().setFrameScale(c.scale);
        caseShell.buildMenus();

        const cc::Vector<menutest::Item*>& items = casePlayer.menus.items;
        std::vector<std::pair<std::string, std::string>> added;
        std::set<std::string> checked;
        for (menutest::Item* item : items) {
            added.emplace_back(item->getMenuId(), item->parentId);
            if (item->isChecked())
                checked.insert(item->getMenuId());
            // Top-level menus have no parent and are left out of the order check; the items below
            // them are all added with order 9999.
            if (!item->parentId.empty()) {
                EXPECT_EQ(item->getOrder(), 9999) << item->getMenuId();
            }
        }
        // The vectors compare order as well as content, so moving an item in buildMenus fails
        // here; the checks are a set, where order does not count.
        EXPECT_EQ(added, expected);
        EXPECT_EQ(checked, c.checked) << c.frame.width << "x" << c.frame.height << " at " << c.scale;
        // No translation file: the labels themselves; preset titles as listed.
        EXPECT_EQ(casePlayer.menus.find("FILE_MENU")->getTitle(), "File");
        EXPECT_EQ(casePlayer.menus.find("VIEWSIZE_ITEM_MENU_2")->getTitle(), "iPhone 5 (640x1136)");
        EXPECT_EQ(casePlayer.menus.find("VIEW_SCALE_MENU_25")->getTitle(), "Zoom Out (25%)");
        EXPECT_EQ(casePlayer.menus.find("REFRESH_MENU_SEP")->getTitle(), "-");
    }
}

TEST_F(ShellMenus, ListenersAreAddedWithoutAMenuServiceAndLeaveWithTheShell)
{
    // With no player there is no menu service, yet buildMenus must still add its listeners.
    player.reset();
    auto* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    // Made by hand on the stack, as no service can supply it. It and the click stand outside the
    // inner block because the click is sent once more after the shell is gone.
    menutest::Item exitItem("EXIT_MENU", "Exit", "", 0, 1);
    auto click = menuClick(&exitItem);
    {
        RecordingShell built;
        built.buildMenus();
        // Goes through the director's dispatcher instead of calling onMenuEvent directly, so it
        // proves the registration too.
        dispatcher->dispatchEvent(click.get());
        EXPECT_EQ(built.quits, 1) << "APP.EVENT reaches onMenuEvent";

        RuntimeKeeper keep;
        TempFolder folder;
        // An empty JSON object is enough for the folder to be taken as a project; no entry is
        // needed.
        std::ofstream(folder.path() + "/config.json") << "{}";
        AppEvent drop("APP.EVENT.DROP", APP_EVENT_DROP);
        drop.setDataString(folder.path());
        dispatcher->dispatchEvent(&drop);
        // The dropped path has no slash at the end; the shell adds it.
        EXPECT_EQ(built.project().getProjectDir(), folder.path() + "/") << "APP.EVENT.DROP reaches onDropEvent";
    }
    // The listeners went with the shell: this dispatch must reach nothing.
    dispatcher->dispatchEvent(click.get());
    // The fixture's shell has not built its menus, so it has no listener and counts nothing. For
    // `built` the proof is that the dispatch above does not call into a destroyed object.
    EXPECT_EQ(shell.quits, 0);
}

TEST_F(ShellMenus, ExitCloseAndRefresh)
{
    shell.onMenuEvent(menuClick(item("EXIT_MENU")).get());
    shell.onMenuEvent(menuClick(item("CLOSE_MENU")).get());
    EXPECT_EQ(shell.quits, 2);
    EXPECT_TRUE(shell.opened.empty());

    // Refresh starts a player at this window's place, then quits.
    shell.onMenuEvent(menuClick(item("REFRESH_MENU")).get());
    // The counters run on through the test: two quits from Exit and Close, the third from Refresh.
    EXPECT_EQ(shell.quits, 3);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].getWindowOffset(), cc::Vec2(100, 300));
}

TEST_F(ShellMenus, ClicksThatAreNotMenuClicksAreIgnored)
{
    player::PlayerMenuItem* exitItem = item("EXIT_MENU");
    const std::string exitData = R"({"data":"EXIT_MENU","name":"menuClicked"})";
    // Each row spoils one part of a valid Exit click. EXIT_MENU is used because an accepted click
    // would show at once in quits; the last row has valid data and lacks just the item.
    const struct {
        const char* what;
        player::PlayerMenuItem* userData;
        std::string data;
    } cases[] = {
        {"not JSON", exitItem, "EXIT_MENU"},
        {"trailing comma", exitItem, R"({"data":"EXIT_MENU","name":"menuClicked",})"},
        {"not an object", exitItem, R"(["EXIT_MENU","menuClicked"])"},
        {"other name", exitItem, R"({"data":"EXIT_MENU","name":"menuOpened"})"},
        {"no name", exitItem, R"({"data":"EXIT_MENU"})"},
        {"data not a string", exitItem, R"({"data":1,"name":"menuClicked"})"},
        {"no menu item", nullptr, exitData},
    };
    for (const auto& c : cases)
        shell.onMenuEvent(menuClick(c.userData, c.data).get());
    EXPECT_EQ(shell.quits, 0);

    // The same click on an unchecked Exit item does quit, as ExitCloseAndRefresh shows, so the
    // check mark alone makes the difference here.
    exitItem->setChecked(true);
    shell.onMenuEvent(menuClick(exitItem).get());
    EXPECT_EQ(shell.quits, 0) << "a checked item is ignored";

    // It has the right event name and an item that would quit, but its class is the plain
    // EventCustom, which is no AppEvent.
    cc::EventCustom plain("APP.EVENT");
    plain.setUserData(item("CLOSE_MENU"));
    shell.onMenuEvent(&plain);
    EXPECT_EQ(shell.quits, 0) << "only AppEvents are menu clicks";
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(ShellMenus, ZoomItemScalesTheFrameAndTakesTheCheck)
{
    cc::Director* director = cc::Director::getInstance();
    // The zoom is applied to the director's view, so the test needs one; it starts at factor 1.
    cc::GLViewImpl* view = cc::GLViewImpl::createWithRect("menu test", cc::Rect(0, 0, 48, 32), 1.0f, false);
    director->setOpenGLView(view);
    shell.buildMenus();
    // Makes sure that the check really has to move: it starts on the 100 item and must leave it.
    ASSERT_TRUE(player->menus.find("VIEW_SCALE_MENU_100")->isChecked());
    RECT before{};
    GetWindowRect(_window, &before);

    shell.onMenuEvent(menuClick(player->menus.find("VIEW_SCALE_MENU_50")).get());
    EXPECT_FLOAT_EQ(shell.project().getFrameScale(), 0.5f);
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 0.5f);
    // Limited to the zoom items, since buildMenus can check preset and direction items as well.
    // rfind with position 0 tests whether the id starts with the prefix.
    std::set<std::string> checked;
    for (menutest::Item* entry : player->menus.items)
        if (entry->isChecked() && entry->getMenuId().rfind("VIEW_SCALE_MENU_", 0) == 0)
            checked.insert(entry->getMenuId());
    EXPECT_EQ(checked, std::set<std::string>{"VIEW_SCALE_MENU_50"});
    RECT after{};
    GetWindowRect(_window, &after);
    EXPECT_EQ(after.left, before.left);
    // The window from SetUp is 320 high, so 320 plus the height of one menu bar is expected, with
    // the left edge still at 100.
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + GetSystemMetrics(SM_CYMENU));
    // The procedure must see exactly one WM_MOVE; the list was emptied at the end of SetUp.
    EXPECT_EQ(std::count(g_gameMessages.begin(), g_gameMessages.end(), static_cast<UINT>(WM_MOVE)), 1);

    // The separator shares the prefix but holds no zoom.
    shell.onMenuEvent(menuClick(player->menus.find("VIEW_SCALE_MENU_SEP")).get());
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 0.5f);
    EXPECT_FALSE(player->menus.find("VIEW_SCALE_MENU_SEP")->isChecked());
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(shell.quits, 0);
    // The director outlives the test, so the view is taken away from it again.
    director->setOpenGLView(nullptr);
}

TEST_F(ShellMenus, OrientationAndScreenSizeOpenTheProjectAgain)
{
    // Wider than high, so the portrait click has something to turn: 960 x 640 becomes 640 x 960,
    // and the landscape click is expected to give 960 x 640.
    shell.project().setFrameSize(cc::Size(960, 640));
    shell.onMenuEvent(menuClick(item("DIRECTION_PORTRAIT_MENU")).get());
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].getFrameSize(), cc::Size(640, 960));
    EXPECT_EQ(shell.quits, 1);
    shell.onMenuEvent(menuClick(item("DIRECTION_LANDSCAPE_MENU")).get());
    ASSERT_EQ(shell.opened.size(), 2u);
    EXPECT_EQ(shell.opened[1].getFrameSize(), cc::Size(960, 640));

    // Preset 2 is 640 x 1136, turned to the landscape frame, at this window's place.
    shell.onMenuEvent(menuClick(item("VIEWSIZE_ITEM_MENU_2")).get());
    ASSERT_EQ(shell.opened.size(), 3u);
    EXPECT_EQ(shell.opened[2].getFrameSize(), cc::Size(1136, 640));
    EXPECT_EQ(shell.opened[2].getWindowOffset(), cc::Vec2(100, 300));
    // With a portrait frame, preset 7 arrives as listed, 480 x 800; a landscape frame would have
    // turned it, as with preset 2 above.
    shell.project().makeFramePortrait();
    shell.onMenuEvent(menuClick(item("VIEWSIZE_ITEM_MENU_7")).get());
    ASSERT_EQ(shell.opened.size(), 4u);
    EXPECT_EQ(shell.opened[3].getFrameSize(), cc::Size(480, 800));

    // No such preset, and ids that name nothing: no new player.
    shell.onMenuEvent(menuClick(item("VIEWSIZE_ITEM_MENU_14")).get());
    shell.onMenuEvent(menuClick(item("VIEWSIZE_ITEM_MENU_-1")).get());
    shell.onMenuEvent(menuClick(item("VIEW_MENU")).get());
    EXPECT_EQ(shell.opened.size(), 4u);
    // As many quits as opened players: each opening was followed by one quit, and the three
    // ignored clicks added neither.
    EXPECT_EQ(shell.quits, 4);

    const int dialogs = win32::lastDialog().count;
    shell.onMenuEvent(menuClick(item("ABOUT_MENUITEM")).get());
    EXPECT_EQ(win32::lastDialog().count, dialogs + 1);
    EXPECT_EQ(win32::lastDialog().templateId, 203);
}

TEST(ShellDrop, AFolderWithAProjectFileBecomesTheRuntimesProject)
{
    // Declared first and so destroyed last, after the shell and the folders are gone.
    RuntimeKeeper keep;
    TempFolder game;
    TempFolder bare;
    // With an empty path the file below would be written as "/config.json" in the root directory.
    ASSERT_FALSE(game.path().empty());
    ASSERT_FALSE(bare.path().empty());
    std::ofstream(game.path() + "/config.json") << R"({"init_cfg": {"entry": "src/start.lua"}})";

    RecordingShell shell;
    // Calls onDropEvent directly; this shell has not built its menus and so has no listener for a
    // dispatched drop.
    const auto drop = [&shell](const std::string& path) {
        AppEvent event("APP.EVENT.DROP", APP_EVENT_DROP);
        event.setDataString(path);
        shell.onDropEvent(&event);
    };
    drop(game.path());
    const std::string folder = game.path() + "/";
    // The shell and the runtime engine each hand out a configuration, and a drop has to reach
    // both.
    for (const ProjectConfig* config : {&shell.getProjectConfig(), &RuntimeEngine::getInstance()->getProjectConfig()}) {
        EXPECT_EQ(config->getProjectDir(), folder);
        // The entry "src/start.lua" from config.json is joined to the project folder, which
        // already ends in a slash.
        EXPECT_EQ(config->getScriptFileFullPath(), folder + "src/start.lua");
        EXPECT_EQ(config->getWritableFullPath(), folder);
    }
    // Index 0 is the upload folder; the project has no first search paths, so it stands at 1.
    EXPECT_EQ(cc::FileUtils::getInstance()->getOriginalSearchPaths().at(1), folder) << "the runtime's search paths";

    // A folder without "config.json", a file, and a missing path change nothing.
    std::ofstream(bare.path() + "/notes.txt") << "x";
    drop(bare.path());
    drop(bare.path() + "/notes.txt");
    drop(bare.path() + "/missing");
    // Both still name the first folder, so a refused drop does not clear the project that was set
    // before.
    EXPECT_EQ(shell.getProjectConfig().getProjectDir(), folder);
    EXPECT_EQ(RuntimeEngine::getInstance()->getProjectConfig().getProjectDir(), folder);
}

// The player's own menu service under the shell: the development menus in the
// window's system menu, and a command of one of them reaching the shell.
TEST_F(ShellMenus, DevelopmentMenusOnThePlayersMenuService)
{
    // The fixture's player has to go before createWithHwnd makes the real one.
    player.reset();
    WNDCLASSW cls{};
    cls.lpfnWndProc = recordingGameProc;
    cls.lpszClassName = L"MenuGameWithSystemMenu";
    ASSERT_NE(RegisterClassW(&cls), 0);
    // WS_OVERLAPPEDWINDOW includes WS_SYSMENU, which gives the window a system menu; the fixture's
    // own window has style 0 and would not do here.
    HWND window = CreateWindowExW(0, L"MenuGameWithSystemMenu", L"game", WS_OVERLAPPEDWINDOW, 0, 0, 480, 320,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    player::PlayerWin::createWithHwnd(window);
    RecordingShell built;
    built.setWindow(window);
    built.project().setFrameSize(cc::Size(960, 640));
    built.project().setFrameScale(0.5f);
    built.buildMenus();

    // FALSE asks for the menu as it stands; TRUE would reset it to the default and lose the added
    // entries.
    HMENU system = GetSystemMenu(window, FALSE);
    ASSERT_EQ(GetMenuItemCount(system), 3 + 7) << "File, View and Help before the window's own entries";
    EXPECT_EQ(menuEntryAt(system, 0).text, "File");
    EXPECT_EQ(menuEntryAt(system, 1).text, "View");
    EXPECT_EQ(menuEntryAt(system, 2).text, "Help");
    HMENU view = menuEntryAt(system, 1).submenu;
    ASSERT_NE(view, nullptr);
    // Besides the 14 presets there are ten entries: two directions, four zooms, Refresh and three
    // separators.
    ASSERT_EQ(GetMenuItemCount(view), 14 + 10);
    EXPECT_EQ(menuEntryAt(view, 0).text, "iPhone 3Gs (320x480)");
    std::vector<std::string> checked;
    int separators = 0;
    for (int i = 0; i < GetMenuItemCount(view); ++i) {
        const MenuEntry shown = menuEntryAt(view, i);
        if (shown.state & MFS_CHECKED)
            checked.push_back(shown.text);
        separators += (shown.type & MFT_SEPARATOR) ? 1 : 0;
    }
    // A vector this time, in menu order. The 960 x 640 frame checks the 640x960 preset together
    // with Landscape.
    EXPECT_EQ(checked, (std::vector<std::string>{"iPhone 4 (640x960)", "Landscape", "Zoom Out (50%)"}));
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(menuEntryAt(view, GetMenuItemCount(view) - 1).text, "Refresh");

    // The command of "Exit" through the shell's window procedure.
    SimulatorWin::getInstance();
    SimulatorWin::hookWindowProc(window);
    HMENU file = menuEntryAt(system, 0).submenu;
    // The number is read from the menu instead of being written here, because the menu service
    // assigns it.
    const UINT exitCommand = menuEntryAt(file, 0).id;
    // Choices in a system menu arrive as WM_SYSCOMMAND, not WM_COMMAND, with the id in wParam.
    SendMessageW(window, WM_SYSCOMMAND, MAKEWPARAM(exitCommand, 0), 0);
    EXPECT_EQ(built.quits, 1);
    SendMessageW(window, WM_SYSCOMMAND, MAKEWPARAM(SC_CLOSE, 0), 0);
    EXPECT_EQ(built.quits, 1) << "the window's own commands are no menu items";

    player::PlayerProtocol::purgeInstance();
    // Autoreleased objects keep a reference until their pool is cleared. Clearing it after the
    // purge lets go of what the player's menus left there, and the window's own 7 entries must
    // then be all that remains.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(GetMenuItemCount(system), 7);
}
