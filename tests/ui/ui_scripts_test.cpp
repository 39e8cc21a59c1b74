// Module ccui from Lua, on a fresh stack with the module openers run as the
// program runs them.
#include <gtest/gtest.h>

#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"
#include "script_state.h"

namespace {

TEST(UiScripts, Widgets)
{
    lua_harness::FreshStack stack;
    register_script_modules(stack.state(), kModuleOpeners);
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "widgets.lua"));
}

} // namespace
