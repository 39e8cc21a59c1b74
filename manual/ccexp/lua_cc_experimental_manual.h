// The hand-written part of module ccexp: getTileGIDAt of ccexp.TMXLayer.
#pragma once

struct lua_State;

// Calls lua_cc_experimental_TMXLayer_extend; 0, and nothing for a null state.
int lua_cc_experimental_manual_register_module(lua_State* L);
// Stores getTileGIDAt in the metatable of "ccexp.TMXLayer" when it is declared.
void lua_cc_experimental_TMXLayer_extend(lua_State* L);
