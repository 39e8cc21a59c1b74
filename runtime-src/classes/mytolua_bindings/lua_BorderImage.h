// Lua class BorderImage (base cc.Ref) in the global table.
#pragma once

struct lua_State;

int lua_BorderImage_register(lua_State* L);
