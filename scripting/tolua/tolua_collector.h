// A class's collector: the function that frees an object Lua owns when its
// userdata dies. It is kept in the class metatable as ".collector", which
// scripts can read, so what is kept there runs only when the class "__gc"
// event calls it; called by anything else it raises an error.
#pragma once

#include <tolua++.h>

// Sets `collector` as the collector of the class named `type` (nothing when
// either is missing).
void tolua_set_collector(lua_State* L, const char* type, lua_CFunction collector);

// Pushes `collector` guarded as above.
void tolua_push_collector(lua_State* L, lua_CFunction collector);
