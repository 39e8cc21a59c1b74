// The receiver test of the generated bindings, kept in the runtime beside
// the registry layout it reads.
#pragma once

#include <tolua++.h>

// True when index 1 holds a userdata whose class is `type` or derives from
// it, or a table carrying such a userdata in ".c_instance" (tolua.inherit).
// A pass is remembered for the state (tolua_state.cpp): the next test of
// the same class and type costs one metatable read and a name comparison.
bool tolua_is_receiver(lua_State* L, const char* type);
