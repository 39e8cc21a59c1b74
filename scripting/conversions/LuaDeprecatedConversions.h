// Conversions of the engine's deprecated object containers (__Array,
// __Dictionary with __String, __Double, __Float, __Integer, __Bool and engine
// objects inside) to and from Lua.
#pragma once

#include "deprecated/Array.h"
#include "deprecated/Dictionary.h"

struct lua_State;

// An array from 1, ending at the first null element. Objects of a registered
// class are pushed under their Lua type (no reference is taken for the
// table); strings, numbers, booleans and nested containers as their Lua
// values; other objects are left out. An empty table for a null array.
void push_lua_array(lua_State* L, const cc::__Array* array);
// As push_lua_array, keyed by each element's text key, or by its integer
// key for an integer-keyed dictionary; null elements are left out.
void push_lua_dictionary(lua_State* L, const cc::__Dictionary* dictionary);

// A table of length 0 succeeds with *out untouched; otherwise *out is a new
// autoreleased array of the elements: engine objects ("cc.Ref" usertypes),
// strings (__String), booleans (__Bool), numbers (__Double) and nested tables
// (element 1 not nil: __Array, else __Dictionary).
bool read_lua_array(lua_State* L, int index, cc::__Array** out, const char* functionName = "");
// Pairs whose key has a text form; *out is null when there is none.
bool read_lua_dictionary(lua_State* L, int index, cc::__Dictionary** out, const char* functionName = "");
// The call's arguments 2 to count + 1: numbers as __Integer (32-bit rule),
// strings as __String, engine objects; a userdata that is no engine object
// ends the read with false, *out holding the array so far.
bool read_lua_varargs_array(lua_State* L, int count, cc::__Array** out);
