// A Lua state for the conversion tests: standard libraries and the binding
// library opened, Lua expressions evaluated onto the stack, Lua checks run
// against a pushed value.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

class LuaFixture : public testing::Test {
protected:
    LuaFixture();
    ~LuaFixture() override;

    // Pushes the value of a Lua expression and returns its absolute index.
    // The expression "<absent>" pushes nothing and returns the index just
    // above the top, an argument that was not given.
    int push(const std::string& expression);

    // Runs `check`, a Lua expression over the global `v` (the value on top of
    // the stack, which stays there) and the helpers of the prelude; succeeds
    // when it yields true, else reports the expression or the Lua error.
    testing::AssertionResult holds(const std::string& check);

    // Runs a Lua chunk; fails on a Lua error.
    testing::AssertionResult run(const std::string& chunk);

    lua_State* L;
};
