// The Lua test harness: prelude, protected run, end marker, stack check.
#include "lua_harness.h"

#include "LuaStack.h"

#include <lua.hpp>

namespace lua_harness {

namespace {

const char* const kPrelude = R"lua(
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end
function expect_eq(actual, expected, label)
  if actual ~= expected then
    error(string.format("%s: expected %s, got %s", label or "?", show(expected), show(actual)), 2)
  end
end
function expect_true(value, label)
  if not value then error(string.format("%s: expected a true value, got %s", label or "?", show(value)), 2) end
end
function expect_error(fn, text, label)
  local ok, message = pcall(fn)
  if ok then error(string.format("%s: expected the error %s, got none", label or "?", show(text)), 2) end
  local stripped = tostring(message):gsub("^[^:]*:%d+: ", "", 1)
  if stripped ~= text then
    error(string.format("%s: expected the error %s, got %s", label or "?", show(text), show(message)), 2)
  end
end
__harness_done = false
function test_done() __harness_done = true end
)lua";

testing::AssertionResult run(lua_State* L, int loadStatus, const std::string& name)
{
    const int top = lua_gettop(L) - 1; // below the chunk or its load error
    if (loadStatus != 0) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, top);
        return testing::AssertionFailure() << name << " does not load: " << message;
    }
    if (luaL_dostring(L, kPrelude) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, top);
        return testing::AssertionFailure() << "prelude: " << message;
    }
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    lua_insert(L, -2);
    if (lua_pcall(L, 0, 0, -2) != 0) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_settop(L, top);
        return testing::AssertionFailure() << name << ": " << message;
    }
    lua_pop(L, 1);
    if (lua_gettop(L) != top) {
        const int height = lua_gettop(L);
        lua_settop(L, top);
        return testing::AssertionFailure() << name << " left the stack at " << height << ", was " << top;
    }
    lua_getglobal(L, "__harness_done");
    const bool done = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (!done)
        return testing::AssertionFailure() << name << " stopped before test_done()";
    return testing::AssertionSuccess();
}

} // namespace

testing::AssertionResult runFile(lua_State* L, const std::string& path)
{
    return run(L, luaL_loadfile(L, path.c_str()), path);
}

testing::AssertionResult runString(lua_State* L, const std::string& code, const std::string& name)
{
    return run(L, luaL_loadbuffer(L, code.data(), code.size(), name.c_str()), name);
}

FreshStack::FreshStack() : _stack(LuaStack::create()) { _stack->retain(); }

FreshStack::~FreshStack()
{
    // The autorelease pool holds the other reference: drop it now so the
    // state closes with the test.
    _stack->release();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

lua_State* FreshStack::state() const { return _stack->getLuaState(); }

} // namespace lua_harness
