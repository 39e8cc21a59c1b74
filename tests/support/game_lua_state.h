// The script engine's Lua state with the game modules registered as the
// start-up registers them, made once per test process (targets that use it
// link shell and script_harness).
#pragma once

#include "GameModules.h"
#include "script_state.h"

inline lua_State* gameLuaState()
{
    static lua_State* state = [] {
        lua_State* L = lua_harness::scriptState();
        registerGameModules(L);
        return L;
    }();
    return state;
}
