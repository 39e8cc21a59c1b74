// The 3D classes from Lua, in the script engine's state with the module
// openers run, over small OBJ and PNG fixtures written here.
#include <gtest/gtest.h>
#include <lua.hpp>

#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"
#include "script_state.h"
#include "temp_folder.h"

namespace {

lua_State* state3d()
{
    static lua_State* state = [] {
        lua_State* L = lua_harness::scriptState();
        register_script_modules(L, kModuleOpeners);
        return L;
    }();
    return state;
}

TEST(Bindings3D, ValueClasses) { EXPECT_TRUE(lua_harness::runFile(state3d(), "value_classes.lua")); }

} // namespace
