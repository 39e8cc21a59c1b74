// Lua class CheckCSLoaderState (no base) in the global table.
#pragma once

struct lua_State;

int lua_autogenCheckCSLoaderStateLuaBindings_register_module(lua_State* L);
