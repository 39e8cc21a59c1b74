// Lua is linked as its C++ build: a Lua error raised inside a C function
// unwinds the C++ frames between the raise and the protected call.
#include <gtest/gtest.h>

#include <lua.hpp>

namespace {

int destroyed = 0;

struct Guard {
    ~Guard() { ++destroyed; }
};

int raiseWithGuard(lua_State* L)
{
    Guard guard;
    return luaL_error(L, "raised with a guard on the stack");
}

TEST(LuaUnwind, ErrorRunsDestructorsOfBindingFrames)
{
    lua_State* L = luaL_newstate();
    destroyed = 0;
    lua_pushcfunction(L, raiseWithGuard);
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_STREQ(lua_tostring(L, -1), "raised with a guard on the stack");
    lua_close(L);
}

} // namespace
