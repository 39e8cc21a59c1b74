// The module openers: nothing opened when "_G" is not a table, the stack left
// as found, and hand-written functions attached over generated ones.
#include "2d/Sprite.h"
#include "LuaStack.h"
#include "ScriptRegistrations.h"
#include "lua_class_extras.h"
#include "lua_cmodules.h"
#include "script_state.h"

#include <lua.hpp>

namespace {

// Reads the entry without calling it, so asking does not load the module. The three pops match the
// package table, its preload table and the entry.
bool preloaded(lua_State* L, const char* name)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_getfield(L, -1, name);
    const bool found = !lua_isnil(L, -1);
    lua_pop(L, 3);
    return found;
}

TEST(ModuleOpeners, NothingIsOpenedWhenGlobalTableIsReplaced)
{
    lua_harness::FreshStack stack;
    lua_State* L = stack.state();
    // This changes only the field named "_G"; the real globals table stays in place, so
    // preloaded() can still find "package" afterwards.
    lua_pushinteger(L, 5);
    lua_setglobal(L, "_G");
    const int top = lua_gettop(L);
    EXPECT_EQ(register_script_modules(L, kModuleOpeners), 1);
    EXPECT_EQ(lua_gettop(L), top);
    // The table ends at a row whose name is null.
    for (const luaL_Reg* row = lua_c_module_preload_table; row->name; ++row)
        EXPECT_FALSE(preloaded(L, row->name)) << row->name;
}

TEST(ModuleOpeners, NetworkOpenerFillsThePreloadTable)
{
    lua_harness::FreshStack stack;
    lua_State* L = stack.state();
    EXPECT_EQ(register_script_modules(L, kModuleOpeners), 1);
    for (const luaL_Reg* row = lua_c_module_preload_table; row->name; ++row)
        EXPECT_TRUE(preloaded(L, row->name)) << row->name;
    // Named outright, so the test does not rest on the table's own rows alone.
    EXPECT_TRUE(preloaded(L, "socket"));
    EXPECT_FALSE(preloaded(L, "pack")); // the start-up files it itself
}

TEST(ModuleOpeners, EachOpenerReturnsOneAndKeepsTheStack)
{
    lua_harness::FreshStack stack;
    lua_State* L = stack.state();
    // Two known values lie below each opener's work: the height shows a leftover or an extra pop,
    // and the values show an overwritten slot.
    lua_pushstring(L, "below");
    lua_pushinteger(L, 42);
    int count = 0;
    for (const LuaRegistration* o = kModuleOpeners; o->function; ++o, ++count) {
        EXPECT_EQ(o->function(L), 1) << o->name;
        // An assertion, because the reads of slots 1 and 2 below mean nothing at another height.
        ASSERT_EQ(lua_gettop(L), 2) << o->name;
        EXPECT_STREQ(lua_tostring(L, 1), "below") << o->name;
        EXPECT_EQ(lua_tointeger(L, 2), 42) << o->name;
    }
    EXPECT_EQ(count, 11) << "the start-up runs eleven module openers";
}

// Ignores the object it is called on, so its answer cannot be mistaken for the name the script
// sets.
int extraGetName(lua_State* L)
{
    lua_pushstring(L, "from the extra");
    return 1;
}

// Needs no object, so it works both as cc.Node.shout() and as a method.
int extraShout(lua_State* L)
{
    lua_pushstring(L, "shout");
    return 1;
}

TEST(ClassExtras, ReplaceGeneratedFunctionsAndReachDerivedClasses)
{
    lua_harness::FreshStack stack;
    lua_State* L = stack.state();
    // getName replaces a generated function, while shout is a new name; the null row ends the
    // list.
    const luaL_Reg extras[] = {{"getName", extraGetName}, {"shout", extraShout}, {nullptr, nullptr}};
    const int top = lua_gettop(L);
    EXPECT_TRUE(bind_class_extras(L, "cc.Node", extras));
    EXPECT_EQ(lua_gettop(L), top);

    auto* sprite = new cc::Sprite();
    sprite->autorelease();
    // The extras were bound to cc.Node only, so a cc.Sprite can reach shout only through its base
    // class.
    stack->pushObject(sprite, "cc.Sprite");
    lua_setglobal(L, "sprite");
    EXPECT_TRUE(lua_harness::runString(L, R"lua(
        local node = cc.Node:create()
        node:setName("generated")
        expect_eq(node:getName(), "from the extra", "extra over the generated getName")
        expect_eq(cc.Node.shout(), "shout", "through the class table")
        expect_eq(tolua.type(sprite), "cc.Sprite", "sprite's class")
        expect_eq(sprite:shout(), "shout", "through an object of a derived class")
        test_done()
    )lua"));
}

TEST(ClassExtras, UndeclaredClassIsSkipped)
{
    lua_harness::FreshStack stack;
    lua_State* L = stack.state();
    const luaL_Reg extras[] = {{"shout", extraShout}, {nullptr, nullptr}};
    const int top = lua_gettop(L);
    EXPECT_FALSE(bind_class_extras(L, "cc.NoSuchClass", extras));
    EXPECT_EQ(lua_gettop(L), top);
    // Class tables are kept in the registry under their names, so nil here shows that the refused
    // call did not create one.
    lua_pushstring(L, "cc.NoSuchClass");
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

} // namespace
