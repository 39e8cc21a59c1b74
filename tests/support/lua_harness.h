// The Lua test harness. Lua-visible behaviour is checked by Lua code run in a
// real state: runFile and runString run it under pcall with a traceback, with
// the assertion prelude below, and require the end marker and an unchanged
// stack. The states: State (standard libraries only), LuaFixture (a gtest
// fixture over a state with the binding library, for checks of single
// values), and the script states of script_state.h.
//
// Prelude (globals):
//   expect_eq(actual, expected, label)      raises "label: expected X, got Y"
//   expect_true(value, label)
//   expect_error(fn, text, label)           fn must raise; the message without
//                                           its "file:line: " prefix equals text
//   expect_error_at(fn, text, label)        fn, written on one line, must raise
//                                           "<its file>:<that line>: " .. text
//   expect_cases(label, rows, fn)           each row {input..., expected}:
//                                           fn(input...) equals expected
//   keys(t)                                 t's keys as sorted text joined by ","
//   set_in_order(t, list)                   whether pairs walks t as a table
//                                           given the listed keys in order
//   test_done()                             the end marker
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace lua_harness {

// Runs a Lua source file (path relative to the working directory).
testing::AssertionResult runFile(lua_State* L, const std::string& path);
// Runs Lua source text under a chunk name.
testing::AssertionResult runString(lua_State* L, const std::string& code, const std::string& name = "test");

// A plain Lua state with the standard libraries, closed with the object.
class State {
public:
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    lua_State* get() const { return _state; }
    // Closes the state (its collectors run now) and opens a new one.
    void reopen();

    void setGlobal(const char* name, const std::string& value);
    void setGlobal(const char* name, double value);
    // Files an opener in package.preload.
    void preload(const char* name, lua_CFunction opener);
    // package.path = "<folder>/?.lua", for the scripts' own helper modules.
    void setScriptFolder(const std::string& folder);

private:
    lua_State* _state;
};

} // namespace lua_harness

// A state with the standard libraries, the binding library and the prelude:
// Lua expressions evaluated onto the stack, Lua checks run against a pushed
// value.
class LuaFixture : public testing::Test {
protected:
    LuaFixture();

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

    // Closes the fixture's state now, so its collectors run before what the
    // test tears down next; L is a new bare state afterwards.
    void closeState();

    lua_harness::State _owned;
    lua_State* L;
};
