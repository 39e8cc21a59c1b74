// ComponentLua with script files: enter, exit and update reach the script's
// table, the ".lua"/".luac" fix-up, unloaded scripts doing nothing, the
// registry entries by key, and the fields copied into the class metatable.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>

#include "ComponentLua.h"
#include "LuaEngine.h"
#include "LuaObjectConversions.h"
#include "script_state.h"
#include "tolua_refid.h"

namespace {

// Runs each test in the state handed out by lua_harness::scriptState(), which the fixture does not
// close. Setup therefore has to cope with a state that is already prepared, and it resets the
// script log and the stack every time.
class ComponentLuaTest : public testing::Test {
protected:
    ComponentLuaTest() : L(lua_harness::scriptState())
    {
        // Pushes the class metatable from the registry, or nil if the class is unknown. Either way
        // one value must be popped again.
        luaL_getmetatable(L, "cc.ComponentLua");
        bool registered = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!registered) {
            // The order matters to tolua: the type is declared before the class that uses it, and
            // a module is created before it is begun. The global module and "cc" are both open
            // when the class is added, so two end calls follow.
            tolua_open(L);
            tolua_usertype(L, "cc.ComponentLua");
            tolua_module(L, nullptr, 0);
            tolua_beginmodule(L, nullptr);
            tolua_module(L, "cc", 0);
            tolua_beginmodule(L, "cc");
            tolua_cclass(L, "ComponentLua", "cc.ComponentLua", "", nullptr);
            tolua_endmodule(L);
            tolua_endmodule(L);
        }
        // Links the C++ type's runtime name to the Lua class name, the same name the scripts log
        // on entering.
        lua_type_name_map(L)[typeid(cc::ComponentLua).name()] = "cc.ComponentLua";
        // The scripts write to this global table, so a fresh one keeps the entries of earlier
        // tests out. The cleared stack is the zero level that the lua_gettop checks rely on.
        EXPECT_EQ(luaL_dostring(L, "component_log = {}"), 0);
        lua_settop(L, 0);
    }

    // Components from create wait in the autorelease pool; clearing it here ends them with their
    // test.
    ~ComponentLuaTest() override { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The value of a Lua expression as text.
    std::string eval(const std::string& expression)
    {
        // tostring turns nil, numbers and booleans into text, so callers compare with strings such
        // as "nil" or "true".
        std::string chunk = "return tostring(" + expression + ")";
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + message;
        }
        // The text is copied before the pop, because Lua may collect the string once it has left
        // the stack.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    // Makes the script table of the component the global `name`.
    void expose_script_table(cc::ComponentLua* component, const char* name)
    {
        // getScriptObject hands its result over on the Lua stack and returns null to C++.
        // lua_setglobal then pops the table, which keeps the stack level.
        EXPECT_EQ(component->getScriptObject(), nullptr);
        lua_setglobal(L, name);
    }

    lua_State* L;
};

TEST_F(ComponentLuaTest, EnterUpdateExitCallTheScript)
{
    // Each call adds one log entry in call order; the 0.5 passed to update shows up in the second
    // one.
    cc::ComponentLua* component = cc::ComponentLua::create("component/counter.lua");
    component->onEnter();
    component->update(0.5f);
    component->onExit();
    EXPECT_EQ(eval("table.concat(component_log, ',')"), "enter:cc.ComponentLua,update:0.5,exit");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ComponentLuaTest, ExtensionFixUp)
{
    // The name is changed in place and in both directions: mover.lua gains the "c", counter.luac
    // loses it, and counter.lua and the .txt name stay as they are.
    std::string name = "component/mover.lua";
    cc::ComponentLua::fixScriptExtension(name);
    EXPECT_EQ(name, "component/mover.luac");
    name = "component/counter.luac";
    cc::ComponentLua::fixScriptExtension(name);
    EXPECT_EQ(name, "component/counter.lua");
    name = "component/counter.lua";
    cc::ComponentLua::fixScriptExtension(name);
    EXPECT_EQ(name, "component/counter.lua");
    name = "component/none.txt";
    cc::ComponentLua::fixScriptExtension(name);
    EXPECT_EQ(name, "component/none.txt");

    cc::ComponentLua* mover = cc::ComponentLua::create("component/mover.lua");
    mover->onEnter();
    mover->update(1); // no "update" in this script
    EXPECT_EQ(eval("table.concat(component_log, ',')"), "mover");
    // create resolves the name the same way, so the counter script runs although ".luac" was asked
    // for. Its entry is the second, after "mover".
    cc::ComponentLua* counter = cc::ComponentLua::create("component/counter.luac");
    counter->onEnter();
    EXPECT_EQ(eval("component_log[2]"), "enter:cc.ComponentLua");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ComponentLuaTest, ScriptsThatDoNotLoadGiveInertComponents)
{
    // create makes the registry table whether or not the script loads.
    ASSERT_EQ(luaL_dostring(L, "debug.getregistry().component = nil"), 0);
    cc::ComponentLua::create("component/missing.lua");
    // next raises an error on a nil argument, which eval would return as "error: ...". The plain
    // "nil" thus proves that the table exists and is empty.
    EXPECT_EQ(eval("next(debug.getregistry().component)"), "nil");
    for (const char* file : {"component/number.lua", "component/broken.lua", "component/raises.lua",
                             "component/missing.lua"}) {
        SCOPED_TRACE(file);
        cc::ComponentLua* component = cc::ComponentLua::create(file);
        component->onEnter();
        component->update(1);
        component->onExit();
        // A component without a script still pushes a value, nil, so the pop below is needed here
        // too.
        component->getScriptObject();
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_pop(L, 1);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(eval("#component_log"), "0");
}

TEST_F(ComponentLuaTest, RegistryEntriesByConsecutiveKeys)
{
    // Made with new and not put in the pool, so the test holds the reference and decides when each
    // component is destroyed.
    auto* first = new cc::ComponentLua("component/counter.lua");
    auto* second = new cc::ComponentLua("component/counter.lua");
    expose_script_table(first, "first_table");
    expose_script_table(second, "second_table");
    // Finds each key by table identity. That works because the two components have separate tables
    // even though they run the same file.
    ASSERT_EQ(luaL_dostring(L, R"(
        local entries = debug.getregistry().component
        for k, v in pairs(entries) do
            if v == first_table then first_key = k end
            if v == second_table then second_key = k end
        end)"),
              0);
    // The keys are strings of digits, hence the tonumber calls before the subtraction.
    EXPECT_EQ(eval("type(first_key)"), "string");
    EXPECT_EQ(eval("tonumber(second_key) - tonumber(first_key)"), "1");

    // Destroying a component removes its own registry entry and leaves the other's alone.
    first->release();
    EXPECT_EQ(eval("debug.getregistry().component[first_key]"), "nil");
    EXPECT_EQ(eval("debug.getregistry().component[second_key] == second_table"), "true");
    second->release();
    EXPECT_EQ(eval("debug.getregistry().component[second_key]"), "nil");
}

TEST_F(ComponentLuaTest, ScriptFieldsBecomeMethodsButNotRuntimeFields)
{
    // The order of creation counts: mover comes second, so its onEnter replaces counter's in the
    // shared class metatable.
    cc::ComponentLua* counter = cc::ComponentLua::create("component/counter.lua");
    cc::ComponentLua* mover = cc::ComponentLua::create("component/mover.lua");
    // The runtime's own fields of the class metatable stay in place.
    EXPECT_EQ(eval("type(debug.getregistry()['cc.ComponentLua'].__index)"), "function");
    EXPECT_EQ(eval("debug.getregistry()['cc.ComponentLua']['.classname']"), "cc.ComponentLua");

    // As a method, onEnter is the later script's; each component's own
    // onEnter still calls the function of its own table.
    push_lua_object(L, "cc.ComponentLua", counter);
    lua_setglobal(L, "counter_object");
    // Called from Lua on the counter object, this finds the metatable's function and logs "mover".
    // The two C++ calls below log one entry each from the component's own table, which makes
    // three.
    ASSERT_EQ(luaL_dostring(L, "counter_object:onEnter()"), 0);
    counter->onEnter();
    mover->onEnter();
    EXPECT_EQ(eval("table.concat(component_log, ',')"), "mover,enter:cc.ComponentLua,mover");
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
