// Test harness for Lua-visible behaviour: runs a Lua test script under
// pcall with a traceback, with a small assertion prelude, and requires the
// script's end marker and an unchanged stack.
//
// Prelude (globals):
//   expect_eq(actual, expected, label)      raises "label: expected X, got Y"
//   expect_true(value, label)
//   expect_error(fn, text, label)           fn must raise; the message without
//                                           its "file:line: " prefix equals text
//   test_done()                             the end marker
#pragma once

#include <gtest/gtest.h>

#include <string>

struct lua_State;
class LuaStack;

namespace lua_harness {

// Runs a Lua source file (path relative to the working directory).
testing::AssertionResult runFile(lua_State* L, const std::string& path);
// Runs Lua source text under a chunk name.
testing::AssertionResult runString(lua_State* L, const std::string& code, const std::string& name = "test");

// A fresh LuaStack (its own Lua state with every registration), released
// with the object.
class FreshStack {
public:
    FreshStack();
    ~FreshStack();
    FreshStack(const FreshStack&) = delete;
    FreshStack& operator=(const FreshStack&) = delete;

    LuaStack* operator->() const { return _stack; }
    LuaStack* get() const { return _stack; }
    lua_State* state() const;

private:
    LuaStack* _stack;
};

} // namespace lua_harness
