// Listeners, legacy layer input and script handlers, driven by input that
// the GL view dispatches and by director frames.
#include "input_fixture.h"

#include "2d/Director.h"
#include "2d/Node.h"
#include "LuaCallFunc.h"
#include "ScriptHandlerMgr.h"
#include "temp_folder.h"

#include <lua.hpp>
#include <tolua++.h>

namespace {

TEST_F(InputTest, ListenerBridges) { EXPECT_TRUE(runFile("listeners.lua")); }

TEST_F(InputTest, LegacyLayerInput) { EXPECT_TRUE(runFile("layer_input.lua")); }

TEST_F(InputTest, OtherSceneGraphNodes) { EXPECT_TRUE(runFile("nodes.lua")); }

TEST_F(InputTest, ScriptHandlers)
{
    TempFolder folder;
    lua_pushstring(L, folder.path().c_str());
    lua_setglobal(L, "temp_dir");
    EXPECT_TRUE(runFile("handlers.lua"));
}

// The extra table of a call-func stays valid for every call of the action
// and of its clones (as a repeat or a sequence makes them), and is released
// with the last of them; each action's handler leaves with the action.
TEST_F(InputTest, CallFuncExtraValueLivesWithTheActionAndItsClones)
{
    ASSERT_TRUE(run(R"(
        hits = {}
        local extra = {count = 0}
        weak = setmetatable({extra}, {__mode = "v"})
        action = cc.CallFunc:create(function(target, data)
          data.count = data.count + 1
          hits[#hits + 1] = (target and "node" or "none") .. " " .. data.count
        end, extra)
        test_done()
    )", "create"));
    lua_getglobal(L, "action");
    auto* action = static_cast<LuaCallFunc*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(action, nullptr);
    action->retain();
    ASSERT_TRUE(run("action = nil collectgarbage() test_done()", "drop"));

    auto* mgr = ScriptHandlerMgr::getInstance();
    const auto kind = ScriptHandlerMgr::HandlerKind::CallFuncHandler;
    LuaCallFunc* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    copy->retain();
    EXPECT_NE(mgr->findHandler(copy, kind), 0);
    EXPECT_NE(mgr->findHandler(copy, kind), mgr->findHandler(action, kind)) << "the clone's handler is its own";

    auto* node = cc::Node::create();
    node->retain(); // actions do not hold their target
    action->execute();
    action->startWithTarget(node);
    action->execute();
    action->release();
    cc::Director::getInstance()->mainLoop(1.0f / 60); // the pool lets it go: its handler with it
    EXPECT_EQ(mgr->findHandler(action, kind), 0);
    copy->startWithTarget(node);
    copy->execute();
    LuaCallFunc* second = copy->clone();
    second->retain();
    copy->release();
    second->execute();
    ASSERT_TRUE(run(R"(
        expect_eq(table.concat(hits, ","), "none 1,node 2,node 3,none 4", "every call with the one table")
        collectgarbage()
        expect_true(weak[1] ~= nil, "held while a clone lives")
        test_done()
    )", "calls"));
    second->release();
    node->release();
    cc::Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_TRUE(run(R"(
        collectgarbage()
        expect_eq(weak[1], nil, "released with the last action")
        test_done()
    )", "released"));
}

} // namespace
