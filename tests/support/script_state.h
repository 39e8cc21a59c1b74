// The harness's script states: Lua states of the scripting core with the
// program's stack registrations (ScriptRegistrations.h), as LuaStack::init
// runs them in the program.
#pragma once

#include "lua_harness.h"

class LuaEngine;
class LuaStack;

namespace lua_harness {

// A fresh LuaStack (its own Lua state with the stack registrations), released
// with the object.
class FreshStack {
public:
    FreshStack();
    ~FreshStack();
    FreshStack(const FreshStack&) = delete;
    FreshStack& operator=(const FreshStack&) = delete;

    LuaStack* operator->() const { return _stack; }
    LuaStack* get() const { return _stack; }
    lua_State* state() const;

private:
    LuaStack* _stack;
};

// The process's script engine, made with the stack registrations on first
// use, and the engine's script engine.
LuaEngine* scriptEngine();
// The script engine's Lua state.
lua_State* scriptState();
// Runs a scene when the director runs none and sets the global test_scene
// of L to the running scene.
void setTestScene(lua_State* L);

} // namespace lua_harness
