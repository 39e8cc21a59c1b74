// Module sp from Lua on the script engine's state (spine event handlers are
// called there), with the module openers run as the program runs them.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <tolua++.h>

#include "LuaRegistrations.h"
#include "ScriptHandlerMgr.h"
#include "ScriptRegistrations.h"
#include "base/Ref.h"
#include "script_state.h"

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;

// The initialiser of the static runs once per process, so the module openers are registered a
// single time however many tests ask for the state. All tests here share that state, and a global
// set by one test is still there for the next.
lua_State* spineState()
{
    static lua_State* state = [] {
        lua_State* L = lua_harness::scriptState();
        register_script_modules(L, kModuleOpeners);
        return L;
    }();
    return state;
}

// Returns a borrowed pointer: no reference is taken, so the caller must retain the object before
// dropping what keeps it alive. A global that is nil gives nullptr, and the pop leaves the Lua
// stack as it was.
cc::Ref* globalObject(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    auto* object = static_cast<cc::Ref*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    return object;
}

TEST(SpineScripts, ClassesTextsAndEvents)
{
    lua_State* L = spineState();
    // The texts are set as globals before spine.lua runs on the same state. In the raw string, \n
    // reaches Lua as an escape, and Lua turns it into the newline.
    ASSERT_TRUE(lua_harness::runString(L, R"(
        HANDLER_TYPE_ERROR = "error in function 'registerSpineEventHandler'.\n     argument #2 is 'number'; '[not function]' expected.\n"
        UNREGISTER_ERROR = "error in function 'unregisterSpineEventHandler'.\n     argument #2 is '[no object]'; 'number' expected.\n"
        test_done())"));
    EXPECT_TRUE(lua_harness::runFile(L, "spine.lua"));
    // The state outlives this test, so the global is cleared to keep it from holding a skeleton
    // into the next one.
    lua_pushnil(L);
    lua_setglobal(L, "SKELETON");
}

TEST(SpineScripts, HandlerKindsAndTheirRelease)
{
    lua_State* L = spineState();
    ASSERT_TRUE(lua_harness::runString(L, R"(
        SKELETON = sp.SkeletonAnimation:create("hero.json", "hero.atlas")
        SKELETON:registerSpineEventHandler(function() end, 3)
        SKELETON:registerSpineEventHandler(function() end, 4)
        SKELETON:registerSpineEventHandler(function() end, 0)
        test_done())"));
    cc::Ref* node = globalObject(L, "SKELETON");
    ASSERT_NE(node, nullptr);
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    EXPECT_NE(handlers->findHandler(node, Kind::SpineEventCompleteHandler), 0);
    EXPECT_NE(handlers->findHandler(node, Kind::SpineEventDisposeHandler), 0);
    EXPECT_NE(handlers->findHandler(node, Kind::SpineEventStartHandler), 0);
    EXPECT_EQ(handlers->findHandler(node, Kind::SpineEventEndHandler), 0);
    // 9 is none of the numbers registered above, yet unregistering it must remove the start
    // handler.
    ASSERT_TRUE(lua_harness::runString(L, "SKELETON:unregisterSpineEventHandler(9) test_done()"));
    EXPECT_EQ(handlers->findHandler(node, Kind::SpineEventStartHandler), 0);

    // The node goes with the autorelease pool; its handlers go with it.
    node->retain();
    // With the extra reference, clearing the pool must leave the node and this same handler id in
    // place. The handlers may go only with the last release.
    const int complete = handlers->findHandler(node, Kind::SpineEventCompleteHandler);
    ASSERT_TRUE(lua_harness::runString(L, "SKELETON = nil test_done()"));
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(handlers->findHandler(node, Kind::SpineEventCompleteHandler), complete);
    node->release();
    // The node is given up here, so the pointer serves just as a lookup key and must not be
    // dereferenced in this test.
    EXPECT_EQ(handlers->findHandler(node, Kind::SpineEventCompleteHandler), 0);
    EXPECT_EQ(handlers->findHandler(node, Kind::SpineEventDisposeHandler), 0);
}

} // namespace

namespace {

TEST(SpineScripts, HandlersRemovingTheirSkeleton)
{
    lua_State* L = spineState();
    lua_harness::setTestScene(L);
    EXPECT_TRUE(lua_harness::runFile(L, "spine_removal.lua"));
}

} // namespace
