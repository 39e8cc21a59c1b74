// The receiver test of the generated bindings, kept in the runtime beside
// the registry layout it reads.
#pragma once

#include <tolua++.h>

// True when index 1 holds a userdata whose class is `type` or derives from
// it, or a table carrying such a userdata in ".c_instance" (tolua.inherit).
// A pass is remembered for the state (tolua_state.cpp): the next test of
// the same class and type costs one metatable read and a name comparison.
bool tolua_is_receiver(lua_State* L, const char* type);

// A small number standing for the Lua type name `type`: the same text gets
// the same number in every state of the process.
int tolua_class_id(const char* type);

// The object at index 1 when tolua_is_receiver(L, type) holds, else null
// (also for a userdata holding no object). `id` is tolua_class_id(type): a
// userdata whose metatable passed as the class before is decided by
// comparing addresses.
void* tolua_receiver_object(lua_State* L, int id, const char* type);
