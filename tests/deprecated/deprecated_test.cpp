// The older Lua interface: the global classes, the matrix-stack globals and
// the cast with the old names, run as Lua scripts in a state with the
// program's stack registrations.
#include "2d/Director.h"
#include "2d/Layer.h"
#include "2d/MenuItem.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "LuaCallFunc.h"
#include "base/Ref.h"
#include "deprecated/MatrixStack.h"
#include "lua_harness.h"
#include "script_state.h"
#include "tolua_refid.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tolua++.h>

namespace {

using lua_harness::FreshStack;

TEST(DeprecatedClasses, ValueClassesAreTablesFromEitherForm)
{
    FreshStack stack;
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "value_classes.lua"));
}

TEST(DeprecatedClasses, ArrayGrowsRemovesAndKeepsBounds)
{
    FreshStack stack;
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "arrays.lua"));
}

TEST(DeprecatedClasses, StringValuesZeroBytesAndTests)
{
    FreshStack stack;
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "strings.lua"));
}

int topMatrix(lua_State* L)
{
    const cc::Mat4& top = cc::kmGLTopMatrix();
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, top.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

TEST(DeprecatedFunctions, MatrixStackPushedLoadedMultipliedAndPopped)
{
    FreshStack stack;
    cc::Director::getInstance()->resetMatrixStack();
    lua_register(stack.state(), "top_matrix", topMatrix);
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "matrix_stack.lua"));
    cc::Director::getInstance()->resetMatrixStack();
}

TEST(DeprecatedFunctions, CastTakesOldNamesAndRefusesOtherClasses)
{
    FreshStack stack;
    lua_State* L = stack.state();
    auto* sprite = cc::Sprite::create();
    tolua_pushusertype(L, sprite, "cc.Node");
    lua_setglobal(L, "node_as_base");
    auto* unpushed = cc::Node::create();
    lua_pushlightuserdata(L, unpushed);
    lua_setglobal(L, "plain_pointer");
    // A script call-func as the engine hands out its clones: a class with no
    // Lua type of its own, pushed as its base.
    auto* callFunc = new LuaCallFunc();
    callFunc->autorelease();
    refid_push_ref(L, static_cast<cc::Action*>(callFunc), "cc.Action");
    lua_setglobal(L, "callfunc_as_action");
    EXPECT_TRUE(lua_harness::runFile(L, "cast.lua"));
}

int menuItem(lua_State* L)
{
    refid_push_ref(L, cc::MenuItem::create(), "cc.MenuItem");
    return 1;
}

int layer(lua_State* L)
{
    refid_push_ref(L, cc::Layer::create(), "cc.Layer");
    return 1;
}

TEST(DeprecatedFunctions, ArrayFormsKeepTheirClassesAndHandOnTheRest)
{
    FreshStack stack;
    lua_register(stack.state(), "menu_item", menuItem);
    lua_register(stack.state(), "layer", layer);
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "extras.lua"));
}

// Objects freed by the engine read as null in Lua: an array and the element
// it handed out, once the autorelease pool lets both go.
TEST(DeprecatedClasses, FreedArrayAndElementsReadAsNull)
{
    lua_State* L = lua_harness::scriptState();
    ASSERT_TRUE(lua_harness::runString(L, R"(
        held_array = CCArray:create()
        held_array:addObject(cc.Node:create())
        held_element = held_array:objectAtIndex(0)
        expect_eq(held_element:getReferenceCount(), 2, "the pool's and the array's")
        test_done()
    )", "before"));
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_true(tolua.isnull(held_array), "the array reads as null")
        expect_true(tolua.isnull(held_element), "its element reads as null")
        expect_error(function() held_array:count() end, "invalid 'self' in function 'count'", "count")
        held_array, held_element = nil, nil
        test_done()
    )", "after"));
}

} // namespace
