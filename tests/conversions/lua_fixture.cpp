/*
 * Gives a test its own Lua state, opened with the standard libraries, the tolua registry and two
 * Lua helpers, and closes it when the test object dies. Expressions are compiled behind a "return"
 * and run under pcall, so a Lua error never unwinds through C++. A bad expression is recorded as a
 * failure at once, while checks and chunks hand their error back as an assertion result. The value
 * under check reaches Lua through the global v.
 */
#include "lua_fixture.h"

#include <tolua++.h>

namespace {

// keys(t): the table's keys as sorted text joined by ","; the check of a
// writer's exact Lua form. set_in_order(t, list): the order of its keys.
const char* kPrelude = R"(
function keys(t)
    local list = {}
    for k in pairs(t) do list[#list + 1] = tostring(k) end
    table.sort(list)
    return table.concat(list, ",")
end

-- Whether pairs walks t as it walks a table made empty and then given t's
-- keys one by one in the listed order: a writer's key order.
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
)";

} // namespace

LuaFixture::LuaFixture() : L(luaL_newstate())
{
    luaL_openlibs(L);
    tolua_open(L);
    if (luaL_dostring(L, kPrelude) != 0)
        ADD_FAILURE() << lua_tostring(L, -1);
    // Drops the message a failing prelude leaves, so a test starts with an empty stack and its
    // first push lands at index 1.
    lua_settop(L, 0);
}

LuaFixture::~LuaFixture() { lua_close(L); }

int LuaFixture::push(const std::string& expression)
{
    // Nothing is pushed, so on an empty stack the result is index 1 with the top still 0.
    if (expression == "<absent>")
        return lua_gettop(L) + 1;
    std::string chunk = "return " + expression;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        lua_pop(L, 1);
        // The nil stands in for the failed value, so the returned index still names a real slot.
        lua_pushnil(L);
    }
    return lua_gettop(L);
}

testing::AssertionResult LuaFixture::holds(const std::string& check)
{
    if (lua_gettop(L) == 0)
        return testing::AssertionFailure() << "nothing pushed for: " << check;
    // lua_setglobal pops what it stores; the copy is spent and the original stays on top.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "v");
    std::string chunk = "return " + check;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        // Copied before the pop, since Lua may collect the string once it is off the stack.
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return testing::AssertionFailure() << check << ": " << message;
    }
    bool ok = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!ok)
        return testing::AssertionFailure() << "does not hold: " << check;
    return testing::AssertionSuccess();
}

testing::AssertionResult LuaFixture::run(const std::string& chunk)
{
    if (luaL_dostring(L, chunk.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return testing::AssertionFailure() << message;
    }
    return testing::AssertionSuccess();
}
