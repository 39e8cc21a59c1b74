// Module ccui from Lua, on a fresh stack with the module openers run as the
// program runs them, and its generated registration on a state of its own.
#include <gtest/gtest.h>

#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"
#include "lua_cc_auto.hpp"
#include "lua_ccui_auto.hpp"
#include "script_state.h"

namespace {

TEST(UiScripts, Widgets)
{
    lua_harness::FreshStack stack;
    register_script_modules(stack.state(), kModuleOpeners);
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "widgets.lua"));
}

// Only the generated registrations run (module cc first, for the bases), so
// what the hand-written ui part adds or replaces does not hide a difference.
TEST(UiScripts, GeneratedRegistrationInstallsExactlyTheListedFunctions)
{
    lua_harness::State state;
    lua_State* L = state.get();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_cc_register_module(L);
    lua_cc_ui_register_module(L);
    lua_pop(L, 1);
    EXPECT_TRUE(lua_harness::runFile(L, "registered_methods.lua"));
}

} // namespace
