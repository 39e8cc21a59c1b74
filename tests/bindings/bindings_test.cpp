// Lua-level tests of the generated bindings of module cc: the binding
// family's golden cases, the registration of all classes, a scene run with
// mainLoop, plus the type-name maps and the module table from C++.
#include "lua_cc_auto.hpp"

#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "LuaRegistrations.h"
#include "LuaStack.h"
#include "ScriptRegistrations.h"
#include "2d/Director.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureAtlas.h"
#include "script_state.h"
#include "base/ScriptSupport.h"
#include "tolua_refid.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <typeinfo>

namespace {

using lua_harness::FreshStack;

TEST(CcBindings, FamilyGoldenCases)
{
    FreshStack stack;
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "family.lua"));
}

TEST(CcBindings, EveryClassRegisteredWithItsBase)
{
    FreshStack stack;
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "registration.lua"));
}

TEST(CcBindings, GeneratedRegistrationInstallsExactlyTheListedFunctions)
{
    lua_harness::State state;
    lua_State* L = state.get();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_cc_register_module(L);
    lua_pop(L, 1);
    EXPECT_TRUE(lua_harness::runFile(L, "registered_methods.lua"));
}

TEST(CcBindings, TypeNameMapsNameEveryClass)
{
    FreshStack stack;
    lua_State* L = stack.state();
    ASSERT_EQ(luaL_dofile(L, "cc_classes.lua"), 0) << lua_tostring(L, -1);
    lua_getfield(L, -1, "classes");
    const size_t count = lua_objlen(L, -1);
    ASSERT_GT(count, 0u);
    for (size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i));
        lua_rawgeti(L, -1, 1);
        const std::string name = lua_tostring(L, -1);
        lua_pop(L, 2);
        const std::string luaType = "cc." + name;
        EXPECT_EQ(lua_type_cast_map(L)[name], luaType);
        int entries = 0;
        for (const auto& [key, value] : lua_type_name_map(L))
            entries += value == luaType;
        EXPECT_EQ(entries, 1) << luaType;
    }
    lua_pop(L, 2);
    EXPECT_EQ(lua_type_name_map(L)[typeid(cc::Sprite).name()], "cc.Sprite");
    EXPECT_EQ(lua_type_name_map(L)[typeid(cc::Node).name()], "cc.Node");
}

TEST(CcBindings, ModuleTableIsReusedOrReplacedAndTheStackKept)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "cc = {marker = 1}"), 0);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const int top = lua_gettop(L);
    EXPECT_EQ(lua_cc_register_module(L), 1);
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(luaL_dostring(L, "assert(cc.marker == 1 and type(cc.Node) == 'table' and type(cc.LabelLetter) == 'table')"),
              0)
        << lua_tostring(L, -1);
    ASSERT_EQ(luaL_dostring(L, "cc = 5"), 0);
    lua_cc_register_module(L);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(luaL_dostring(L, "assert(type(cc) == 'table' and type(cc.Director) == 'table')"), 0)
        << lua_tostring(L, -1);
    lua_close(L);
}

// A node class that no module registers: vector results leave it out.
class UnboundNode : public cc::Node {};

TEST(CcBindings, VectorResultsSkipUnboundClassesWithoutHoles)
{
    FreshStack stack;
    lua_State* L = stack.state();
    auto* parent = cc::Node::create();
    auto* first = cc::Node::create();
    auto* last = cc::Scene::create();
    auto* hidden = new UnboundNode;
    parent->addChild(first);
    parent->addChild(hidden);
    parent->addChild(last);
    hidden->release();
    push_lua_object<cc::Node>(L, "cc.Node", parent);
    lua_setglobal(L, "parent");
    EXPECT_TRUE(lua_harness::runString(L, R"(
        local children = parent:getChildren()
        expect_eq(#children, 2, "children with a Lua class")
        expect_eq(tolua.type(children[1]), "cc.Node", "first child")
        expect_eq(tolua.type(children[2]), "cc.Scene", "a scene under its own class")
        expect_eq(parent:getChildrenCount(), 3, "the engine holds three")
        test_done()
    )", "vector results"));
}

// No registration of this state declares cc.PhysicsBody: a body result is
// not pushed and the call yields the value on top, here the node itself.
TEST(CcBindings, ObjectResultsWithoutLuaClassYieldTheStackTop)
{
    FreshStack stack;
    lua_State* L = stack.state();
    auto* batch = new cc::SpriteBatchNode();
    batch->autorelease();
    auto* atlas = new cc::TextureAtlas();
    batch->setTextureAtlas(atlas);
    atlas->release();
    auto* empty = new cc::SpriteBatchNode();
    empty->autorelease();
    empty->setTextureAtlas(nullptr);
    push_lua_object<cc::Node>(L, "cc.SpriteBatchNode", batch);
    lua_setglobal(L, "batch");
    push_lua_object<cc::Node>(L, "cc.SpriteBatchNode", empty);
    lua_setglobal(L, "empty");
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_eq(debug.getregistry()["cc.TextureAtlas"], nil, "cc.TextureAtlas is not declared")
        expect_true(rawequal(batch:getTextureAtlas(), batch), "the receiver comes back")
        expect_eq(empty:getTextureAtlas(), nil, "no atlas is nil")
        test_done()
    )", "unregistered result"));
}

// schedule_key(node): schedules a callback on the node under "key"; a
// cleanup unschedules it, so isScheduled tells whether a removal cleaned up.
int scheduleKey(lua_State* L)
{
    auto* node = static_cast<cc::Node*>(tolua_tousertype(L, 1, nullptr));
    node->schedule([](float) {}, "key");
    return 0;
}

TEST(CcBindings, RemovalsPassTheirCleanupFlagAndCallbacksAreCleared)
{
    FreshStack stack;
    lua_State* L = stack.state();
    lua_register(L, "schedule_key", scheduleKey);
    EXPECT_TRUE(lua_harness::runString(L, R"lua(
        local cases = {
          {"removeFromParent(false)", function(p, c) c:removeFromParent(false) end, true},
          {"removeFromParent()", function(p, c) c:removeFromParent() end, false},
          {"removeAllChildren(nil)", function(p, c) p:removeAllChildren(nil) end, true},
          {"removeAllChildren()", function(p, c) p:removeAllChildren() end, false},
          {"removeChild(c, false)", function(p, c) p:removeChild(c, false) end, true},
          {"removeChild(c)", function(p, c) p:removeChild(c) end, false},
          {"removeChildByTag(5)", function(p, c) p:removeChildByTag(5) end, false},
        }
        for _, case in ipairs(cases) do
          local parent, child = cc.Node:create(), cc.Node:create()
          parent:addChild(child, 0, 5)
          schedule_key(child)
          case[2](parent, child)
          expect_eq(child:getParent(), nil, case[1] .. " removes")
          expect_eq(child:isScheduled("key"), case[3], case[1] .. " keeps the schedule")
        end
        test_done()
    )lua", "cleanup flags"));

    auto* node = cc::Node::create();
    int calls = 0;
    node->setOnEnterCallback([&calls] { ++calls; });
    push_lua_object<cc::Node>(L, "cc.Node", node);
    lua_setglobal(L, "node");
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_true(rawequal(node:setOnEnterCallback(print), node), "the node comes back")
        test_done()
    )", "function parameter"));
    EXPECT_FALSE(node->getOnEnterCallback()) << "the setter received an empty callable";
    node->onEnter();
    EXPECT_EQ(calls, 0);
    node->onExit();
}

// The scene runs in the script engine's own state: destroyed engine objects
// are then detached from their Lua values, as in the program.
TEST(CcBindings, SceneGraphRunsThroughMainLoop)
{
    lua_State* L = lua_harness::scriptState();
    push_lua_object<cc::Scene>(L, "cc.Scene", cc::Scene::create());
    lua_setglobal(L, "scene");
    EXPECT_TRUE(lua_harness::runFile(L, "scene.lua"));
}

// Every call that reads a list of objects refuses a freed one in it, in
// every module the program opens.
TEST(CcBindings, FreedObjectsInListsRaise)
{
    lua_State* L = lua_harness::scriptState();
    register_script_modules(L, kModuleOpeners);
    lua_harness::setTestScene(L);
    EXPECT_TRUE(lua_harness::runFile(L, "freed_list_elements.lua"));
    // The tests after it start without a running scene.
    auto* director = cc::Director::getInstance();
    director->end();
    director->mainLoop(0);
    director->startAnimation();
}

TEST(CcBindings, RefusedCallsLeaveTheGameRunning)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "refused_calls.lua"));
}

// Hostile numbers and tables: refused or handled, and the game goes on.
TEST(CcBindings, HostileNumbersAndTablesAreRefused)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "hostile_numbers.lua"));
}

} // namespace
