// Lua-level tests of the actions: actions run over frames of the director's
// main loop on nodes of the running scene, read back through the bindings.
// The fixture adds two globals that the bindings of this issue do not offer:
// test_scene is the running scene, counting_callfunc(name) makes an engine call-func action that records its
// name, and calls() returns the recorded names joined by spaces.
#include "LuaBasicConversions.h"
#include "actions/ActionInstant.h"
#include "script_state.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

std::string& recorded()
{
    static std::string calls;
    return calls;
}

int countingCallFunc(lua_State* L)
{
    const std::string name = luaL_checkstring(L, 1);
    auto* action = cc::CallFunc::create([name] {
        std::string& calls = recorded();
        calls += calls.empty() ? name : " " + name;
    });
    push_lua_object<cc::CallFunc>(L, "cc.CallFunc", action);
    return 1;
}

int calls(lua_State* L)
{
    lua_pushstring(L, recorded().c_str());
    recorded().clear();
    return 1;
}

// The script engine's own state, as in the program, with the fixture's
// globals.
lua_State* actionState()
{
    lua_State* L = lua_harness::scriptState();
    lua_register(L, "counting_callfunc", countingCallFunc);
    lua_register(L, "calls", calls);
    recorded().clear();
    // A running scene for the nodes of the scripts (test_scene).
    lua_harness::setTestScene(L);
    return L;
}

class LuaActions : public testing::TestWithParam<const char*> {};

TEST_P(LuaActions, Pass) { EXPECT_TRUE(lua_harness::runFile(actionState(), GetParam())); }

INSTANTIATE_TEST_SUITE_P(Scripts, LuaActions,
                         testing::Values("intervals.lua", "composites.lua", "easing.lua", "action_errors.lua",
                                         "manager.lua", "lists.lua", "own_removal.lua", "nesting.lua", "references.lua"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
