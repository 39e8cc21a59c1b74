// 2D physics from Lua over frames (a physics scene run by the director) and
// the exact texts of the physics bindings, in the script engine's state.
#include <gtest/gtest.h>

#include <string>

#include "script_state.h"

namespace {

TEST(Physics, WorldOverFrames)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "frames.lua"));
}

// A point argument that yields no array writes the two log lines, names the
// binding and returns no value.
TEST(Physics, PointArraysWithoutPointsAreLogged)
{
    testing::internal::CaptureStdout();
    const bool ran = lua_harness::runString(lua_harness::scriptState(), R"(
        expect_eq(select("#", cc.PhysicsShapeEdgeChain:create(5)), 0, "no value")
        test_done()
    )");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    EXPECT_NE(out.find("lua: ERROR: File ..\\manual\\cc\\lua_cc_physics_manual: Line: "), std::string::npos) << out;
    EXPECT_NE(out.find(", Function: lua_cc_physics_PhysicsShapeEdgeChain_create\nInvalid Native Object\n"),
              std::string::npos)
        << out;
}

TEST(Physics, BindingTexts)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "texts.lua"));
}

// Non-finite and out-of-range numbers never reach chipmunk, whose
// assertions would abort the process.
TEST(Physics, HostileNumbersAreRefused)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "numbers.lua"));
}

} // namespace
