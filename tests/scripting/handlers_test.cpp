// ScriptHandlerMgr: replacing, custom kinds, removal with release of the Lua
// functions, its Lua class, and LuaCallFunc clones.
#include "LuaCallFunc.h"
#include "engine_fixture.h"
#include "tolua_refid.h"

#include <lua.hpp>

#include <cstdint>

using Kind = ScriptHandlerMgr::HandlerKind;

namespace {

// Tells whether an id still leads to a Lua function. A found function is pushed, so the stack is
// cleared before returning.
bool resolves(LuaStack* stack, int handler)
{
    const bool found = stack->pushHandlerFunction(handler);
    stack->clearStack();
    return found;
}

} // namespace

// An object has one handler for each kind. Filing a second one must drop the first function, or
// its reference would stay in the Lua state with no id left to release it by.
TEST_F(EngineTest, RegisteringAKindAgainReleasesTheFormerFunction)
{
    Probe node;
    auto* mgr = ScriptHandlerMgr::getInstance();
    const int first = record(&node, Kind::NodeHandler);
    const int second = record(&node, Kind::NodeHandler);
    EXPECT_FALSE(resolves(stack, first));
    EXPECT_EQ(mgr->findHandler(&node, Kind::NodeHandler), second);

    mgr->unregisterScriptHandler(&node, Kind::MenuTapHandler);
    EXPECT_EQ(mgr->findHandler(&node, Kind::NodeHandler), second) << "an absent kind changes nothing";
    mgr->unregisterScriptHandler(&node, Kind::NodeHandler);
    EXPECT_EQ(mgr->findHandler(&node, Kind::NodeHandler), 0);
    EXPECT_FALSE(resolves(stack, second));

    // A null object is ignored: no entry is made, so the lookup with null finds nothing.
    mgr->registerScriptHandler(nullptr, 5, Kind::NodeHandler);
    EXPECT_EQ(mgr->findHandler(nullptr, Kind::NodeHandler), 0);
}

// The next custom kind is worked out for each object from the kinds it already has. The ids 11 to
// 14 are bare numbers, enough to tell the entries apart.
TEST_F(EngineTest, CustomKindsStartAt10000AndNeverReuseOne)
{
    Probe object, other;
    auto* mgr = ScriptHandlerMgr::getInstance();
    EXPECT_EQ(static_cast<int>(mgr->registerCustomHandler(&object, 11)), 10000);
    EXPECT_EQ(static_cast<int>(mgr->registerCustomHandler(&object, 12)), 10001);
    // A fixed kind is now the newest entry. Taking the newest kind plus one would leave the custom
    // range; 10002 shows that the highest custom kind counts.
    record(&object, Kind::NodeHandler);
    EXPECT_EQ(static_cast<int>(mgr->registerCustomHandler(&object, 13)), 10002) << "a fixed kind last";
    record(&other, Kind::NodeHandler);
    // The second object starts at 10000 again, as numbers are not shared between objects, although
    // it already has a handler of a fixed kind.
    EXPECT_EQ(static_cast<int>(mgr->registerCustomHandler(&other, 14)), 10000) << "never the menu-tap kind";
    EXPECT_EQ(mgr->findHandler(&object, static_cast<Kind>(10001)), 12);
    mgr->removeObjectAllHandlers(&object);
    mgr->removeObjectAllHandlers(&other);
}

// Both halves matter: the entries must be gone from the registry, and the Lua functions behind
// them must be released as well.
TEST_F(EngineTest, RemovingAnObjectReleasesEveryHandler)
{
    Probe object;
    auto* mgr = ScriptHandlerMgr::getInstance();
    const int a = record(&object, Kind::NodeHandler);
    const int b = record(&object, Kind::KeypadHandler);
    mgr->removeObjectAllHandlers(&object);
    for (Kind kind : {Kind::NodeHandler, Kind::KeypadHandler})
        EXPECT_EQ(mgr->findHandler(&object, kind), 0);
    EXPECT_FALSE(resolves(stack, a));
    EXPECT_FALSE(resolves(stack, b));
}

TEST_F(EngineTest, ScriptHandlerMgrFromLua)
{
    Probe object;
    lua_settop(L, 0);
    // The object is pushed as 'cc.Node', a type the fixture registers, so it can go through the
    // argument tests of the Lua binding.
    refid_push_ref(L, &object, "cc.Node");
    lua_setglobal(L, "object");
    ASSERT_TRUE(lua_harness::runString(L, R"(
        local mgr = ScriptHandlerMgr:getInstance()
        expect_eq(tolua.type(mgr), "ScriptHandlerMgr", "instance")
        expect_eq(mgr:registerScriptHandler(object, function() return 1 end, 5), 5, "returns its last argument")
        expect_eq(mgr:registerScriptHandler(nil, function() end, 0), 0, "nil object")
        local ok, message = pcall(mgr.registerScriptHandler, mgr, object, "not a function", 5)
        expect_true(not ok and message:find("error in function 'registerScriptHandler'", 1, true),
                    "argument test: " .. tostring(message))
        local ok2, message2 = pcall(mgr.removeObjectAllHandlers, mgr)
        expect_true(not ok2 and message2:find("error in function 'removeObjectAllHandlers'", 1, true),
                    "missing object: " .. tostring(message2))
        -- A nil self passes the type test and is refused by name.
        local selfless = {
            { "registerScriptHandler", { object, function() end, 5 } },
            { "unregisterScriptHandler", { object, 5 } },
            { "removeObjectAllHandlers", { object } },
        }
        for _, case in ipairs(selfless) do
            local okNil, messageNil = pcall(mgr[case[1]], nil, unpack(case[2]))
            expect_eq(messageNil, "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_" .. case[1] ..
                      "00'\n", case[1])
        end
        test_done()
    )"));
    auto* mgr = ScriptHandlerMgr::getInstance();
    // Kind 5 in the Lua code is KeypadHandler here. The function filed from Lua returns 1, which
    // the call below gets back.
    const int handler = mgr->findHandler(&object, Kind::KeypadHandler);
    ASSERT_NE(handler, 0);
    EXPECT_EQ(stack->callHandler(handler, 0), 1);
    ASSERT_TRUE(lua_harness::runString(L, R"(
        ScriptHandlerMgr:getInstance():unregisterScriptHandler(object, 5)
        test_done()
    )"));
    EXPECT_EQ(mgr->findHandler(&object, Kind::KeypadHandler), 0);
    EXPECT_FALSE(resolves(stack, handler));

    // A kind beyond 32 bits is filed as the lowest int, not cast out of range.
    const auto outOfRange = static_cast<Kind>(INT32_MIN);
    ASSERT_TRUE(lua_harness::runString(L, R"(
        ScriptHandlerMgr:getInstance():registerScriptHandler(object, function() return 3 end, 1e10)
        test_done()
    )"));
    EXPECT_EQ(stack->callHandler(mgr->findHandler(&object, outOfRange), 0), 3);
    // -1e10 is out of range as well and ends up as the same lowest int, so it removes the entry
    // that 1e10 made.
    ASSERT_TRUE(lua_harness::runString(L, R"(
        ScriptHandlerMgr:getInstance():unregisterScriptHandler(object, -1e10)
        test_done()
    )"));
    EXPECT_EQ(mgr->findHandler(&object, outOfRange), 0);
    // The global refers to an object that is destroyed when this function ends, and the Lua state
    // lives on.
    luaL_dostring(L, "object = nil");
}

// Clone and original must not share an id: removing the handlers of one would otherwise release
// the function that the other still needs.
TEST_F(EngineTest, CloningACallFuncFilesTheSameFunctionUnderANewId)
{
    auto* action = new LuaCallFunc();
    int calls = 0;
    action->initWithCallback([&calls](void*, cc::Node*) { ++calls; });
    // A clone copies the filed function, so the handler has to be there before clone() is called.
    const int handler = record(action, Kind::CallFuncHandler);
    LuaCallFunc* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    const int copied = ScriptHandlerMgr::getInstance()->findHandler(copy, Kind::CallFuncHandler);
    EXPECT_NE(copied, handler);
    // Both functions are pushed side by side and compared by identity: two ids, one Lua function.
    ASSERT_TRUE(stack->pushHandlerFunction(handler));
    ASSERT_TRUE(stack->pushHandlerFunction(copied));
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    stack->clearStack();
    copy->execute();
    EXPECT_EQ(calls, 1) << "the callback is copied";

    // Without its handler the action has nothing left to file for a copy, so clone() gives null.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(action);
    EXPECT_EQ(action->clone(), nullptr) << "no handler, no clone";
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(copy);
    // Gives back the reference held since the new above.
    action->release();
}
