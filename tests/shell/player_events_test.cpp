// What a script sees of the player's services: the custom events they send,
// heard by listeners made in Lua (cc.EventListenerCustom) on the director's
// event dispatcher, in the script engine's own state. The player is real (its
// menu service on the game window's system menu, its task service running
// real programs) and the shell's development menus are built on it, with the
// shell's window procedure in front of the window.
//
// Scripts have no methods for the services themselves, so the test hands the
// Lua code a test-only table "player_test" that acts as the user and the
// program would:
//   player_test.command(id [, high [, system]])   WM_COMMAND (WM_SYSCOMMAND when
//                                                 system) with the id in the low word
//   player_test.command_of(menuId) -> id or nil   an item's Windows command id
//   player_test.add_item(menuId, title, parentId, order) -> bool
//   player_test.remove_item(menuId) -> bool
//   player_test.quits() -> n                      quits the shell's menus asked for
//   player_test.drop({path, ...})                 WM_DROPFILES with these files
//   player_test.task_create(name, path, arguments) -> bool
//   player_test.task_run(name) -> bool
//   player_test.task_stop(name), player_test.task_remove(name)
//   player_test.task_wait(name) -> bool           frames until the task completed
//   player_test.task_state(name) -> state, output, result code; nil when the
//                                                 service holds no such task
//   player_test.end_player()                      destroys the player and its services
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "SimulatorWin.h"
#include "platform/win32/PlayerMenuServiceWin.h"
#include "platform/win32/PlayerWin.h"
#include "recording_shell.h"
#include "script_state.h"
#include "task_frames.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

HWND g_window = nullptr;
RecordingShell* g_shell = nullptr;

LRESULT gameProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

player::PlayerProtocol* thePlayer() { return player::PlayerProtocol::getInstance(); }

player::PlayerMenuServiceProtocol* menus()
{
    player::PlayerProtocol* p = thePlayer();
    return p ? p->getMenuService() : nullptr;
}

player::PlayerTaskServiceProtocol* tasks()
{
    player::PlayerProtocol* p = thePlayer();
    return p ? p->getTaskService() : nullptr;
}

player::PlayerTask* taskNamed(lua_State* L)
{
    player::PlayerTaskServiceProtocol* service = tasks();
    return service ? service->getTask(luaL_checkstring(L, 1)) : nullptr;
}

int command(lua_State* L)
{
    const auto id = static_cast<WORD>(luaL_checkinteger(L, 1));
    const auto high = static_cast<WORD>(luaL_optinteger(L, 2, 0));
    const UINT message = lua_toboolean(L, 3) ? WM_SYSCOMMAND : WM_COMMAND;
    SendMessageW(g_window, message, MAKEWPARAM(id, high), 0);
    return 0;
}

int commandOf(lua_State* L)
{
    player::PlayerMenuServiceProtocol* service = menus();
    auto* item = service ? dynamic_cast<player::PlayerMenuItemWin*>(service->getItem(luaL_checkstring(L, 1)))
                         : nullptr;
    if (!item)
        return 0;
    lua_pushinteger(L, item->getCommandId());
    return 1;
}

int addItem(lua_State* L)
{
    player::PlayerMenuItem* item =
        menus()->addItem(luaL_checkstring(L, 1), luaL_checkstring(L, 2), luaL_checkstring(L, 3),
                         static_cast<int>(luaL_checkinteger(L, 4)));
    lua_pushboolean(L, item != nullptr);
    return 1;
}

int removeItem(lua_State* L)
{
    lua_pushboolean(L, menus()->removeItem(luaL_checkstring(L, 1)));
    return 1;
}

int quits(lua_State* L)
{
    lua_pushinteger(L, g_shell ? g_shell->quits : 0);
    return 1;
}

int drop(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    std::vector<std::wstring> files;
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, 1)); ++i) {
        lua_rawgeti(L, 1, i);
        files.push_back(win32::toWide(luaL_checkstring(L, -1)));
        lua_pop(L, 1);
    }
    HDROP handle = win32::createDrop(files);
    SendMessageW(g_window, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0);
    if (files.empty())
        DragFinish(handle); // the shell finishes only drops that hold a file
    return 0;
}

int taskCreate(lua_State* L)
{
    player::PlayerTask* task =
        tasks()->createTask(luaL_checkstring(L, 1), luaL_checkstring(L, 2), luaL_checkstring(L, 3));
    lua_pushboolean(L, task != nullptr);
    return 1;
}

int taskRun(lua_State* L)
{
    player::PlayerTask* task = taskNamed(L);
    lua_pushboolean(L, task && task->run());
    return 1;
}

int taskStop(lua_State* L)
{
    if (player::PlayerTask* task = taskNamed(L))
        task->stop();
    return 0;
}

int taskRemove(lua_State* L)
{
    tasks()->removeTask(luaL_checkstring(L, 1));
    return 0;
}

int taskWait(lua_State* L)
{
    player::PlayerTask* task = taskNamed(L);
    if (!task)
        return luaL_error(L, "no task %s", lua_tostring(L, 1));
    // A listener of the end event may remove the task while the frames run.
    task->retain();
    lua_pushboolean(L, runUntilCompleted(task));
    task->release();
    return 1;
}

int taskState(lua_State* L)
{
    player::PlayerTask* task = taskNamed(L);
    if (!task)
        return 0;
    lua_pushinteger(L, task->getState());
    lua_pushlstring(L, task->getOutput().data(), task->getOutput().size());
    lua_pushinteger(L, task->getResultCode());
    return 3;
}

int endPlayer(lua_State*)
{
    player::PlayerProtocol::purgeInstance();
    return 0;
}

void setTestTable(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"command", command},         {"command_of", commandOf},   {"add_item", addItem},
        {"remove_item", removeItem},  {"quits", quits},            {"drop", drop},
        {"task_create", taskCreate},  {"task_run", taskRun},       {"task_stop", taskStop},
        {"task_remove", taskRemove},  {"task_wait", taskWait},     {"task_state", taskState},
        {"end_player", endPlayer},    {nullptr, nullptr},
    };
    lua_newtable(L);
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_setglobal(L, "player_test");
}

} // namespace

class PlayerEventsLua : public testing::Test {
protected:
    void SetUp() override
    {
        win32::resetWindows();
        win32::resetDialogs();
        WNDCLASSW cls{};
        cls.lpfnWndProc = gameProc;
        cls.lpszClassName = L"PlayerEventsGame";
        ASSERT_NE(RegisterClassW(&cls), 0);
        g_window = CreateWindowExW(0, L"PlayerEventsGame", L"game", WS_OVERLAPPEDWINDOW, 0, 0, 480, 320, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(g_window, nullptr);
        player::PlayerWin::createWithHwnd(g_window);
        SimulatorWin::getInstance();
        SimulatorWin::hookWindowProc(g_window);
        _shell = std::make_unique<RecordingShell>();
        _shell->setWindow(g_window);
        _shell->buildMenus();
        g_shell = _shell.get();

        L = lua_harness::scriptState();
        setTestTable(L);
        // The scripts list here the event names they listen to.
        lua_newtable(L);
        lua_setglobal(L, "player_test_event_names");
    }

    void TearDown() override
    {
        g_shell = nullptr;
        _shell.reset();
        player::PlayerProtocol::purgeInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        // The scripts' listeners leave with the test.
        cc::EventDispatcher* dispatcher = cc::Director::getInstance()->getEventDispatcher();
        lua_getglobal(L, "player_test_event_names");
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            dispatcher->removeCustomEventListeners(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        for (const char* name : {"player_test", "player_test_event_names"}) {
            lua_pushnil(L);
            lua_setglobal(L, name);
        }
        win32::resetWindows();
        g_window = nullptr;
    }

    std::unique_ptr<RecordingShell> _shell;
    lua_State* L = nullptr;
};

TEST_F(PlayerEventsLua, MenuCommandsAndDropsReachScriptListeners)
{
    EXPECT_TRUE(lua_harness::runFile(L, "menu_events.lua"));
}

TEST_F(PlayerEventsLua, EachTaskEndReachesScriptListenersOnce)
{
    EXPECT_TRUE(lua_harness::runFile(L, "task_events.lua"));
}
