// Grids and grid actions from Lua.
#include <gtest/gtest.h>

#include "script_state.h"

namespace {

TEST(GridBindings, ScriptCases)
{
    lua_harness::FreshStack stack;
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "grids.lua"));
}

} // namespace
