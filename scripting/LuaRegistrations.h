// Ordered lists of binding registrations. The scripting core runs the lists
// it is handed and names no binding module: the program above the bindings
// owns the lists and their order.
#pragma once

struct lua_State;

struct LuaRegistration {
    const char* name;
    int (*function)(lua_State*);
};

// Runs the registrations of a list ended by a row with a null function, in
// order, results ignored; a null list runs nothing.
void run_registrations(const LuaRegistration* list, lua_State* L);

// Runs the module openers in order; returns 1.
int register_script_modules(lua_State* L, const LuaRegistration* openers);

// The Lua class "ScriptHandlerMgr" (the last registration of LuaStack::init).
int register_script_handler_mgr(lua_State* L);
