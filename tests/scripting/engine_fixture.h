// The process's LuaEngine with test usertypes for the Lua types that its
// dispatchers push, and handlers that record their arguments in the global
// table "got" (got.n holds the argument count).
#pragma once

#include "LuaEngine.h"
#include "ScriptHandlerMgr.h"
#include "script_state.h"

#include <gtest/gtest.h>

#include <string>

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A recording handler filed for (object, kind); returns its id.
    int record(void* object, ScriptHandlerMgr::HandlerKind kind, const char* result = "nil");
    int record(void* object, int kind, const char* result = "nil")
    {
        return record(object, static_cast<ScriptHandlerMgr::HandlerKind>(kind), result);
    }
    // Runs Lua checks (with the harness prelude) over "got".
    testing::AssertionResult check(const std::string& code);

    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

// A plain engine object for the handler registry.
class Probe : public cc::Ref {
public:
    Probe() = default;
};
