// The hand-written part of the physics classes: point arrays, queries with
// Lua callbacks, the world's scene, contact handlers and the constants.
#pragma once

struct lua_State;

// Adds the functions to the physics class tables; 0, stack unchanged.
int lua_cc_physics_manual_register_module(lua_State* L);
