// Test harness for Lua scripts: a fresh Lua state with the standard libraries
// and every preloaded module, which runs one script of tests/modules/lua/
// under a protected call and checks its end marker and an unchanged stack.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

class LuaTestState {
public:
    LuaTestState();
    ~LuaTestState();
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    lua_State* get() const { return L_; }

    void setGlobal(const char* name, const std::string& value);
    void setGlobal(const char* name, double value);
    // Files an extra opener in package.preload (modules scripts cannot reach).
    void preload(const char* name, lua_CFunction opener);

    // Runs lua/<file>; the script must return the end marker "END OF TESTS".
    ::testing::AssertionResult run(const std::string& file);

private:
    lua_State* L_;
};
