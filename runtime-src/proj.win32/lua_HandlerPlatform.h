// Lua class HandlerPlatform (no base) in the global table.
#pragma once

struct lua_State;

int lua_lua_HanderPlatform_auto_HandlerPlatform_register(lua_State* L);
int lua_lua_HanderPlatform_auto_register_module(lua_State* L);
