// cc.NavMesh, cc.NavMeshAgent and cc.NavMeshObstacle from Lua, in the script
// engine's state with the module openers run, over a generated grid mesh.
// A test-only table "navmesh_probe" counts the live handler ids.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"
#include "navmesh_grid.h"
#include "script_state.h"
#include "temp_folder.h"

namespace {

int probe_handlers(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
    int count = 0;
    for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
        ++count;
    lua_pop(L, 1);
    lua_pushinteger(L, count);
    return 1;
}

lua_State* navmeshState()
{
    static lua_State* state = [] {
        lua_State* L = lua_harness::scriptState();
        register_script_modules(L, kModuleOpeners);
        const luaL_Reg probe[] = {{"handlers", probe_handlers}, {nullptr, nullptr}};
        luaL_register(L, "navmesh_probe", probe);
        lua_pop(L, 1);
        return L;
    }();
    return state;
}

TEST(NavMeshBindings, ScriptCases)
{
    TempFolder folder;
    ASSERT_TRUE(writeNavMeshGrid(folder.file("grid.obj"), 20));
    folder.write("settings.json", "{\"cellSize\": 0.2, \"tileSize\": 32}");
    lua_State* L = navmeshState();
    lua_pushstring(L, (folder.path() + "/").c_str());
    lua_setglobal(L, "FIXTURES");
    EXPECT_TRUE(lua_harness::runFile(L, "navmesh.lua"));
}

// Enumerations read only inside their range, and numbers refused before
// Detour sees them.
TEST(NavMeshBindings, CheckedNumbers)
{
    EXPECT_TRUE(lua_harness::runFile(navmeshState(), "checked_numbers.lua"));
}

} // namespace
