// A class's collector: the function that frees an object Lua owns when its
// userdata dies. The class "__gc" event finds it in the registry table
// "tolua_collectors", under the class metatable. The metatable's
// ".collector", which scripts can read and write, holds a stand-in that
// raises an error when called (it holds nothing that frees); what a script
// puts there changes nothing.
#pragma once

#include <tolua++.h>

// Sets `collector` as the collector of the class named `type` (nothing when
// either is missing).
void tolua_set_collector(lua_State* L, const char* type, lua_CFunction collector);
