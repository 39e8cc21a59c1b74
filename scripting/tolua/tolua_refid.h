// Reference ids and handler ids: ties engine objects and Lua functions kept
// by native code to Lua values, and maps run-time classes to Lua type names.
//
// Registry tables: "toluafix_refid_ptr_mapping" (id -> object address),
// "toluafix_refid_type_mapping" (id -> Lua type name of the first push),
// "toluafix_refid_function_mapping" (handler id -> function) and
// "tolua_value_root" (object address -> userdata, made by tolua_open).
// Main thread only.
#pragma once

#include <tolua++.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace cc {
class Ref;
}

using LuaTypeNameMap = std::unordered_map<std::string, std::string>;

// The type-name maps belong to the Lua state: made empty on first use, kept
// in its registry and freed when the state closes. Any thread of the state
// reaches the same maps.
// Run-time type name of a native class (typeid(T).name()) -> Lua type name.
LuaTypeNameMap& lua_type_name_map(lua_State* L);
// Native class name without namespace -> Lua type name.
LuaTypeNameMap& lua_type_cast_map(lua_State* L);

// Whether an engine object is an instance of one native class.
using NativeClassTest = bool (*)(const cc::Ref*);
// Lua type name -> the test of the native class registered under it.
std::unordered_map<std::string, NativeClassTest>& lua_native_class_tests(lua_State* L);

// Creates the three "toluafix_refid_*" registry tables (empty).
void refid_tables_open(lua_State* L);

// Pushes an engine object under the Lua type of its run-time class (else
// `type`), recording id, address and type on its first push and rooting the
// userdata. Pushes exactly one value; -1 for a null object or id pointer,
// else 0. A type without a registered metatable pushes nil and records
// nothing. The userdata holds the object's cc::Ref address.
int refid_push_object(lua_State* L, uint32_t id, int* luaID, cc::Ref* object, const char* type);

// Convenience form for engine objects: passes object->_ID and &object->_luaID.
template <class T>
int refid_push_ref(lua_State* L, T* object, const char* type)
{
    return refid_push_object(L, object ? object->_ID : 0, object ? &object->_luaID : nullptr, object,
                             type);
}

// Lua type name registered in the state for the object's run-time class,
// else `defaultName`; null for a null object. The text belongs to the map.
const char* lua_type_name_for_object(lua_State* L, const cc::Ref* object, const char* defaultName);

// The usertype push: reuses the cached userdata of the address, moves it to
// a more derived type when needed, and roots it when `root` is set (not when
// its current type already derives from `type`). Pushes nil for a null
// object or a type without a registered metatable.
void push_usertype_with_root_flag(lua_State* L, void* object, const char* type, bool root);
void push_usertype_rooted(lua_State* L, void* object, const char* type);

// Stores the value on top of the stack in "tolua_value_root" under the
// object's address and pops it.
void value_root_add(lua_State* L, void* object);
// Clears the "tolua_value_root" entry of the object's address.
void value_root_remove(lua_State* L, void* object);

// When a destroyed object was made and freed, and whether the frame's
// autorelease pool let it go.
struct FreedFrames {
    uint32_t made;
    uint32_t freed;
    bool byFramePool;
};

// Makes the cached userdata of a plain object the engine frees read as null
// (its address cleared, its cache entry dropped), so a later object at the
// same address gets a userdata of its own. With a type, the cache of that
// type's objects is used. With `freed`, its frame is kept in the userdata
// for the errors of later calls handed it (a plain object is no Ref: its
// made frame is not known). Stack unchanged.
void usertype_invalidate(lua_State* L, void* object, const char* type = nullptr, const FreedFrames* freed = nullptr);

// Detaches the userdata of a destroyed engine object: 0 on success, -1 for
// id 0 or an inconsistent record, -2 for an unknown id, -3 when no userdata
// is cached. The `freed` frames are kept in the userdata for the errors of
// later calls that are handed it. Stack unchanged.
int refid_remove_object(lua_State* L, int refid, const FreedFrames* freed = nullptr);

// For a userdata of this binding library at `index` whose object was freed:
// true, with its class and why it went ("it was freed ...").
bool refid_freed_note(lua_State* L, int index, std::string* type, std::string* freed);

// Raises "argument #<index> of <class>:<method> is not a valid <class>
// object (<freed text>)" when the value at `index` is such a userdata;
// returns otherwise.
void refid_check_freed_argument(lua_State* L, int index);

// The same for an element of a list: the value at `index` (pushed by the
// reader) is element `element` of the table at argument `argument`, or, with
// element 0, the argument itself: "element #<element> of argument
// #<argument> of <class>:<method> is not a valid <class> object (...)".
void refid_check_freed_element(lua_State* L, int index, int argument, int element);

// The object of the userdata at `index`, as tolua_tousertype reads it, but a
// freed object raises refid_check_freed_argument's error instead of reading
// as null. For the hand-written readers, after their type test.
inline void* refid_live_usertype(lua_State* L, int index)
{
    void* object = tolua_tousertype(L, index, nullptr);
    if (!object)
        refid_check_freed_argument(L, index);
    return object;
}

// Files the function at `lo` under a new handler id (1, 2, ...) and returns
// it; 0 (nothing filed) when the value is not a function.
int refid_ref_function(lua_State* L, int lo);
// Pushes the value filed under the handler id (nil when none).
void refid_get_function(lua_State* L, int refid);
// Drops the handler id's entry.
void refid_remove_function(lua_State* L, int refid);

// Type test of Lua-function arguments ("LUA_FUNCTION"); `type` and `def`
// are ignored, a missing argument never passes.
bool is_lua_function(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
// Companion table test: tolua_istable with `def`.
bool is_lua_table(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// Prints the stack from the top down to standard output.
void lua_stack_dump(lua_State* L, const char* label);
