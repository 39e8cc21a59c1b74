// cc.Console: script commands of the development console, replies on its
// connections, and a wait that never stalls the main loop.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "2d/Director.h"
#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "ScriptHandlerMgr.h"
#include "base/Console.h"
#include "base/Scheduler.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"

#include <string>

namespace {

const char* const kConsoleType = "cc.Console";

cc::Console* console_self(lua_State* L, const char* name, int expected)
{
    auto* console = bindings::checked_self<cc::Console>(L, kConsoleType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        bindings::wrong_count(L, bindings::kWrongCountBare, name, argc, expected);
    return console;
}

std::string entry_text(const cc::ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second.asString();
}

// console:addCommand({name = ..., help = ...}, handler) -> console. The
// command runs on the main thread with (descriptor, argument text).
int lua_cc_Console_addCommand(lua_State* L)
{
    cc::Console* console = console_self(L, "cc.Console:addCommand", 2);
    cc::ValueMap map;
    if (read_lua_value_map(L, 2, &map, "cc.Console:addCommand")) {
        const int handler = refid_ref_function(L, 3);
        ScriptHandlerMgr::getInstance()->registerCustomHandler(console, handler);
        cc::Console::Command command;
        command.name = entry_text(map, "name");
        command.help = entry_text(map, "help");
        // The console calls on its own thread; the handler runs on the main one.
        command.callback = [handler](int fd, const std::string& args) {
            cc::Director::getInstance()->getScheduler()->performFunctionInMainThread([handler, fd, args] {
                LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
                lua_pushnumber(stack->getLuaState(), fd);
                stack->pushStringWithLength(args.data(), static_cast<int>(args.size()));
                stack->callHandler(handler, 2);
            });
        };
        console->addCommand(command);
    }
    lua_settop(L, 1);
    return 1;
}

// console:send(connection, text): only on a connection the console holds (the
// number its command handler received); any other number is refused.
int lua_cc_Console_send(lua_State* L)
{
    cc::Console* console = console_self(L, "cc.Console:send", 2);
    int fd = 0;
    std::string text;
    const bool fdRead = read_lua_int32(L, 2, &fd, "cc.Console:send");
    const bool textRead = read_lua_string(L, 3, &text, "cc.Console:send");
    if (!fdRead || !textRead)
        return 0;
    if (!console->isConnection(fd)) {
        cc::log("Console:send refused: %d is not a connection of the console", fd);
        return 0;
    }
    console->send(fd, text);
    return 0;
}

// console:wait(seconds): scripts run on the main thread, whose loop a sleep
// would stall; the wait is refused and returns at once.
int lua_cc_Console_wait(lua_State* L)
{
    console_self(L, "cc.Console:wait", 1);
    int seconds = 0;
    if (read_lua_int32(L, 2, &seconds, "cc.Console:wait") && seconds > 0)
        cc::log("Console:wait refused: %d s would stall the main loop", seconds);
    return 0;
}

} // namespace

void lua_cc_Console_extend(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"wait", lua_cc_Console_wait},
        {"send", lua_cc_Console_send},
        {"addCommand", lua_cc_Console_addCommand},
        {nullptr, nullptr},
    };
    bind_class_extras(L, kConsoleType, functions);
}
