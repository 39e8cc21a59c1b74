// The script engine's Lua state with the game modules registered, made once
// per test process (targets that use it link gameclasses).
#pragma once

#include "GameModules.h"
#include "LuaEngine.h"
#include "base/ScriptSupport.h"

inline lua_State* gameLuaState()
{
    static lua_State* state = [] {
        LuaEngine* engine = LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* L = engine->getLuaStack()->getLuaState();
        registerGameModules(L);
        return L;
    }();
    return state;
}
