// 2D physics from Lua over frames (a physics scene run by the director) and
// the exact texts of the physics bindings, in the script engine's state.
#include <gtest/gtest.h>

#include "script_state.h"

namespace {

TEST(Physics, WorldOverFrames)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "frames.lua"));
}

TEST(Physics, BindingTexts)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "texts.lua"));
}

} // namespace
