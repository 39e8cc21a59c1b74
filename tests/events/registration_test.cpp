// The hand-written part of module cc joined to the generated class tables:
// replacements and shadowing, a class that no registration declared, and a
// second run.
#include <gtest/gtest.h>

#include "lua_cc_auto.hpp"
#include "lua_cc_manual.h"
#include "script_state.h"

#include <lua.hpp>
#include <tolua++.h>

namespace {

// Each lookup goes through rawget, so a function counts only when it is stored in the class's own
// table. A plain index could also reach a base class through the metatable, and a listener class
// that lacks its own create or clone would then pass unnoticed.
TEST(ManualRegistration, HandWrittenFunctionsJoinTheirClassTables)
{
    lua_harness::FreshStack stack;
    EXPECT_TRUE(lua_harness::runString(stack.state(), R"(
        -- A class table is the metatable the registry holds under the Lua type name.
        local registry = debug.getregistry()
        local function own(class, name) return rawget(class, name) end
        for _, name in ipairs({"EventListenerKeyboard", "EventListenerMouse", "EventListenerTouchOneByOne",
                               "EventListenerTouchAllAtOnce"}) do
          local class = registry["cc." .. name]
          expect_eq(type(own(class, "create")), "function", name .. ".create")
          expect_eq(type(own(class, "registerScriptHandler")), "function", name .. ".registerScriptHandler")
          expect_true(own(class, "clone") ~= own(registry["cc.EventListener"], "clone"), name .. ".clone shadows the base's")
          expect_true(own(class, "init") ~= nil, name .. " keeps its generated init")
        end
        expect_true(own(registry["cc.EventListenerCustom"], "create") ~= nil, "custom create")
        expect_true(own(registry["cc.EventListenerAcceleration"], "create") ~= nil, "acceleration create")
        expect_eq(own(registry["cc.EventListenerFocus"], "clone"), nil, "focus listeners keep the base clone here")
        for _, name in ipairs({"registerScriptHandler", "unregisterScriptHandler", "scheduleUpdateWithPriorityLua",
                               "unscheduleUpdate", "enumerateChildren"}) do
          expect_eq(type(own(registry["cc.Node"], name)), "function", "cc.Node." .. name)
        end
        expect_eq(type(own(registry["cc.Layer"], "setTouchEnabled")), "function", "layer input")
        expect_eq(type(own(registry["cc.MenuItem"], "registerScriptTapHandler")), "function", "menu item")
        expect_eq(type(own(registry["cc.CallFunc"], "create")), "function", "call-func create")
        expect_eq(type(own(registry["cc.Console"], "addCommand")), "function", "console")
        expect_eq(type(own(registry["cc.TextureCache"], "addImageAsync")), "function", "texture cache")
        test_done()
    )", "joined"));
}

// The registrations are called by hand here, on a bare state, so that a class can be taken away
// between the generated step and the hand-written one.
TEST(ManualRegistration, UndeclaredClassesAreSkippedAndASecondRunChangesNothing)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX); // the registration places module cc in the table on top
    lua_cc_register_module(L);
    lua_pop(L, 1);
    // Assigning nil to a registry key removes it, so a lookup of cc.Layer now gives what it would
    // give had the class never been declared. This has to stand after the generated registration,
    // which would otherwise put the table back, and before the hand-written one.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "cc.Layer");
    // Taken once the setup is balanced. Both later runs are compared with it, so a value left
    // behind on the path that skips cc.Layer shows up as a higher top.
    const int top = lua_gettop(L);
    EXPECT_EQ(lua_cc_manual_register_module(L), 0);
    EXPECT_EQ(lua_gettop(L), top);
    // The script uses Lua's own assert, and luaL_dostring returns nonzero when one fails, with the
    // message on top of the stack for the failure output.
    ASSERT_EQ(luaL_dostring(L, R"(
        local registry = debug.getregistry()
        assert(rawget(registry["cc.Node"], "registerScriptHandler"), "the classes before a missing one are extended")
        assert(registry["cc.Layer"] == nil, "the undeclared class stays undeclared")
        assert(rawget(registry["cc.TextureCache"], "addImageAsync"), "the classes after it too")
    )"), 0) << lua_tostring(L, -1);
    // Compares by C function pointer, since pushing the same C function twice may give two Lua
    // values that are not equal. The pop of 2 removes the class table and the field, which keeps
    // the top check below valid.
    auto stored = [L] {
        lua_getfield(L, LUA_REGISTRYINDEX, "cc.Node");
        lua_getfield(L, -1, "registerScriptHandler");
        lua_CFunction f = lua_tocfunction(L, -1);
        lua_pop(L, 2);
        return f;
    };
    lua_CFunction first = stored();
    // Without this, two null pointers would compare equal below and the second run would prove
    // nothing.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(lua_cc_manual_register_module(L), 0);
    EXPECT_EQ(stored(), first) << "the same function stored again";
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(lua_cc_manual_register_module(nullptr), 0);
    lua_close(L);
}

} // namespace
