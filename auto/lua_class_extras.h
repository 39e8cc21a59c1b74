// Attaching hand-written functions to a class that a generated registration
// declared: the functions go into the class's metatable, so scripts reach
// them through the class table and through every object of the class or of
// a derived class, like generated methods.
#pragma once

#include <lua.hpp>

// Stores each function of the null-terminated list in the metatable that the
// registry holds under the Lua type name, overwriting a field of the same
// name; each is guarded (bindings::push_guarded: a C++ exception becomes a
// Lua error). A class that no registration declared is skipped: false,
// nothing changed. Leaves the stack as it found it.
bool bind_class_extras(lua_State* L, const char* luaTypeName, const luaL_Reg* functions);
