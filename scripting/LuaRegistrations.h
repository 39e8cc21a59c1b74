// The binding registrations of the Lua state's start and the module openers
// that the start-up runs after it, each in its fixed order.
#pragma once

struct lua_State;

struct LuaRegistration {
    const char* name;
    int (*function)(lua_State*);
};

// Runs the registrations of LuaStack::init in order, results ignored.
void run_stack_registrations(lua_State* L);

// Runs the module openers in order; returns 1.
int register_script_modules(lua_State* L);

// The Lua class "ScriptHandlerMgr" (the last registration of LuaStack::init).
int register_script_handler_mgr(lua_State* L);
