// The receiver test of the generated bindings, kept in the runtime beside
// the registry layout it reads.
#pragma once

#include <tolua++.h>

// True when index 1 holds a userdata whose class is `type` or derives from
// it, or a table carrying such a userdata in ".c_instance" (tolua.inherit).
// An object of the class itself costs one metatable read, one registry read
// and a name comparison; the inheritance table is read only for the others.
bool tolua_is_receiver(lua_State* L, const char* type);
