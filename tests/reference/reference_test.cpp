// The Lua API reference (docs/lua-api.md) lists every function a script can
// reach in the program's Lua state, and names no hand-written function that
// the state lacks.
#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"
#include "game_lua_state.h"
#include "lua_harness.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

// The global names of a plain harness state: the standard libraries and the
// harness's own prelude, which are no part of the program's interface.
std::string plainGlobals()
{
    lua_harness::State plain;
    lua_State* L = plain.get();
    EXPECT_TRUE(lua_harness::runString(L, "test_done()")); // installs the prelude
    luaL_dostring(L, "local names = {} for k in pairs(_G) do names[#names + 1] = k end "
                     "return table.concat(names, ',')");
    std::string names = lua_tostring(L, -1);
    lua_pop(L, 1);
    return names;
}

} // namespace

TEST(LuaApiReference, ListsEveryFunctionOfTheProgramState)
{
    // The state as the start-up leaves it: the module openers too.
    lua_State* L = gameLuaState();
    register_script_modules(L, kModuleOpeners);
    lua_pushstring(L, plainGlobals().c_str());
    lua_setglobal(L, "plain_globals");
    lua_pushstring(L, DORVANE_SOURCE_DIR "/docs/lua-api.md");
    lua_setglobal(L, "reference_path");
    EXPECT_TRUE(lua_harness::runFile(L, "reference_complete.lua"));
}
