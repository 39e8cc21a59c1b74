// The Lua test harness: prelude, protected run, end marker, stack check, and
// the plain states it runs in.
#include "lua_harness.h"

#include <lua.hpp>
#include <tolua++.h>

namespace lua_harness {

namespace {

// Runs Lua test code and turns its outcome into a gtest result. runFile() and runString() load a
// chunk and pass the load status to run(), which loads this prelude, calls the chunk under a
// traceback handler and then reads the flag that test_done() sets. LuaFixture loads the prelude
// once into its own state and checks single expressions there. The expect_ functions raise errors
// at level 2, so that the message points at the caller's line. In expect_cases the last item of a
// row is the expected value: {2, 3, 5} calls fn(2, 3) and wants 5.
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
function expect_error_at(fn, text, label)
  local info = debug.getinfo(fn, "S")
  local expected = info.short_src .. ":" .. info.linedefined .. ": " .. text
  local ok, message = pcall(fn)
  if ok then error(string.format("%s: expected the error %s, got none", label or "?", show(expected)), 2) end
  if message ~= expected then
    error(string.format("%s: expected the error %s, got %s", label or "?", show(expected), show(message)), 2)
  end
end
function expect_cases(label, rows, fn)
  for i, row in ipairs(rows) do
    local actual = fn(unpack(row, 1, #row - 1))
    if actual ~= row[#row] then
      error(string.format("%s, case %d: expected %s, got %s", label or "?", i, show(row[#row]), show(actual)), 2)
    end
  end
end
function keys(t)
  local list = {}
  for k in pairs(t) do list[#list + 1] = tostring(k) end
  table.sort(list)
  return table.concat(list, ",")
end
function set_in_order(t, list)
  local built = {}
  for key in string.gmatch(list, "[^,]+") do built[key] = t[key] end
  local a, b = next(t), next(built)
  while a ~= nil or b ~= nil do
    if a ~= b then return false end
    a, b = next(t, a), next(built, b)
  end
  return true
end
__harness_done = false
function test_done() __harness_done = true end
)lua";

// Loads the prelude; false with the message on top when it fails.
bool loadPrelude(lua_State* L) { return luaL_dostring(L, kPrelude) == 0; }

testing::AssertionResult run(lua_State* L, int loadStatus, const std::string& name)
{
    // The caller has pushed exactly one value, the chunk or the load error, so one less is the
    // height to restore on every way out.
    const int top = lua_gettop(L) - 1; // below the chunk or its load error
    if (loadStatus != 0) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, top);
        return testing::AssertionFailure() << name << " does not load: " << message;
    }
    // Loaded again for each run, which sets __harness_done back to false: in a state shared by
    // several tests, an earlier test's test_done() cannot vouch for this one.
    if (!loadPrelude(L)) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, top);
        return testing::AssertionFailure() << "prelude: " << message;
    }
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    // lua_pcall wants the function on top and its handler below it. The stack goes from chunk,
    // traceback to traceback, chunk, which makes the handler index -2.
    lua_insert(L, -2);
    if (lua_pcall(L, 0, 0, -2) != 0) {
        // An error value can be a table or nil, for which lua_tostring gives null; a std::string
        // must not be built from that.
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        lua_settop(L, top);
        return testing::AssertionFailure() << name << ": " << message;
    }
    // The call has consumed the chunk, so only the handler is left to take off before the height
    // is compared.
    lua_pop(L, 1);
    if (lua_gettop(L) != top) {
        const int height = lua_gettop(L);
        lua_settop(L, top);
        return testing::AssertionFailure() << name << " left the stack at " << height << ", was " << top;
    }
    lua_getglobal(L, "__harness_done");
    const bool done = lua_toboolean(L, -1);
    lua_pop(L, 1);
    // A chunk that returns early raises no error, so without this flag the checks it skipped would
    // pass unnoticed.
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

State::State() : _state(luaL_newstate()) { luaL_openlibs(_state); }

State::~State() { lua_close(_state); }

// The new state is bare: the libraries, globals and preloads of the old one are gone, and any
// lua_State pointer taken earlier is dead, so get() must be asked again.
void State::reopen()
{
    lua_close(_state);
    _state = luaL_newstate();
}

void State::setGlobal(const char* name, const std::string& value)
{
    // Passing the length keeps zero bytes inside the value, where lua_pushstring would stop at the
    // first.
    lua_pushlstring(_state, value.data(), value.size());
    lua_setglobal(_state, name);
}

void State::setGlobal(const char* name, double value)
{
    lua_pushnumber(_state, value);
    lua_setglobal(_state, name);
}

// The opener does not run here; `require` calls it when the module is first asked for, and looks
// here before it searches for files.
void State::preload(const char* name, lua_CFunction opener)
{
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "preload");
    lua_pushcfunction(_state, opener);
    lua_setfield(_state, -2, name);
    lua_pop(_state, 2);
}

void State::setScriptFolder(const std::string& folder)
{
    lua_getglobal(_state, "package");
    // Replaces the search path instead of adding to it, so Lua modules are looked for in this
    // folder only: with "/t", require "a.b" tries /t/a/b.lua.
    lua_pushstring(_state, (folder + "/?.lua").c_str());
    lua_setfield(_state, -2, "path");
    lua_pop(_state, 1);
}

} // namespace lua_harness

void LuaFixture::closeState()
{
    _owned.reopen();
    // The old pointer died with the closed state, so L must follow at once for later calls in the
    // fixture.
    L = _owned.get();
}

LuaFixture::LuaFixture() : L(_owned.get())
{
    tolua_open(L);
    if (!lua_harness::loadPrelude(L))
        ADD_FAILURE() << lua_tostring(L, -1);
    // Leaves the stack empty even after a failed prelude, so the first value a test pushes has
    // index 1.
    lua_settop(L, 0);
}

// Evaluates a Lua expression and returns the stack index of its value, which stays there for the
// caller.
int LuaFixture::push(const std::string& expression)
{
    if (expression == "<absent>")
        return lua_gettop(L) + 1;
    std::string chunk = "return " + expression;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        lua_pop(L, 1);
        // A nil takes the failed value's place, so the returned index is still valid and the test
        // can go on to its next check.
        lua_pushnil(L);
    }
    return lua_gettop(L);
}

// Checks the value on top of the stack under the global name `v`: after push("1 + 2"), holds("v ==
// 3") runs "return v == 3". The value is copied, so it stays on the stack and several checks can
// follow one push; `v` keeps the last one.
testing::AssertionResult LuaFixture::holds(const std::string& check)
{
    if (lua_gettop(L) == 0)
        return testing::AssertionFailure() << "nothing pushed for: " << check;
    lua_pushvalue(L, -1);
    lua_setglobal(L, "v");
    std::string chunk = "return " + check;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return testing::AssertionFailure() << check << ": " << message;
    }
    // Lua's own truth applies: only nil and false fail, so a check that yields 0 or an empty
    // string holds.
    bool ok = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!ok)
        return testing::AssertionFailure() << "does not hold: " << check;
    return testing::AssertionSuccess();
}

// Runs statements in the fixture's state without the end marker that lua_harness::run() asks for.
// On success, values the chunk returns stay on the stack, where holds() can check the last one.
testing::AssertionResult LuaFixture::run(const std::string& chunk)
{
    if (luaL_dostring(L, chunk.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return testing::AssertionFailure() << message;
    }
    return testing::AssertionSuccess();
}
