// 3D physics from Lua in the script engine's state, with the 3D and the
// 3D-physics modules opened as the start-up opens them: scenes over frames and the exact
// texts of the bindings.
#include <gtest/gtest.h>

#include "lua_module_openers.h"
#include "physics3d/lua_cc_physics3d_manual.h"
#include "script_state.h"

namespace {

lua_State* physicsState()
{
    static lua_State* L = [] {
        lua_State* state = lua_harness::scriptState();
        bind_3d_module(state);  // cc.Sprite3D, the sprite's base, first
        bind_physics3d_module(state);
        return state;
    }();
    return L;
}

TEST(Physics3DScripts, ScenesOverFrames)
{
    EXPECT_TRUE(lua_harness::runFile(physicsState(), "frames.lua"));
}

TEST(Physics3DScripts, BindingTexts)
{
    EXPECT_TRUE(lua_harness::runFile(physicsState(), "texts.lua"));
}

// Numbers Bullet would carry on as NaN or infinity are refused with a Lua
// error, through generated and hand-written bindings.
TEST(Physics3DScripts, HostileNumbersAreRefused)
{
    EXPECT_TRUE(lua_harness::runFile(physicsState(), "numbers.lua"));
}

// A pair without contact points has no point list; the objects are nil for
// null.
TEST(Physics3DScripts, CollisionInfoWithoutPoints)
{
    lua_State* L = physicsState();
    const int top = lua_gettop(L);
    cc::Physics3DObject::CollisionInfo info;
    push_collision_info(L, info);
    lua_setglobal(L, "info");
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_eq(keys(info), "", "no objects, no list")
        test_done()
    )"));
    info.collisionPointList.push_back({});
    push_collision_info(L, info);
    lua_setglobal(L, "info");
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_eq(keys(info), "collisionPointList", "the list once there is a point")
        expect_eq(#info.collisionPointList, 1, "one point")
        test_done()
    )"));
    EXPECT_EQ(lua_gettop(L), top);
}

} // namespace
