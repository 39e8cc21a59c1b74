// Conversions of the engine's loosely typed values (Value and its vector,
// map and integer-keyed map) to and from Lua.
//
// Lua to Value: every number becomes a double, strings and booleans their
// kind, a table a vector when its element 1 is not nil and a map otherwise;
// nil, functions, userdata and threads are left out. Value to Lua: numbers,
// booleans, strings; vectors as arrays from 1, maps keyed by their strings,
// integer-keyed maps keyed by the decimal text of each key. Kinds without a
// Lua form (none, byte, unsigned) are left out of containers.
#pragma once

#include "base/Value.h"

struct lua_State;

// Always one value: nil for a kind without a Lua form.
void push_lua_value(lua_State* L, const cc::Value& value);
void push_lua_value_map(lua_State* L, const cc::ValueMap& map);
void push_lua_value_map_int_key(lua_State* L, const cc::ValueMapIntKey& map);
void push_lua_value_vector(lua_State* L, const cc::ValueVector& vector);

// True once the state and `out` are given; a value without a Value form
// leaves `out` untouched.
bool read_lua_value(lua_State* L, int index, cc::Value* out, const char* functionName = "");
// Whether the table at `index` holds no cycle and its tables, itself included,
// nest at most maxDepth deep (each table is walked once; false for a
// non-table).
bool lua_table_nests_within(lua_State* L, int index, int maxDepth);
// Pairs whose key has a text form; a numeric key is used by its text.
bool read_lua_value_map(lua_State* L, int index, cc::ValueMap* out, const char* functionName = "");
// As read_lua_value_map with each key's text through atoi ("12abc" is 12,
// no digits 0).
bool read_lua_value_map_int_key(lua_State* L, int index, cc::ValueMapIntKey* out, const char* functionName = "");
// Elements 1 to the table's length, appended; nil elements are skipped.
bool read_lua_value_vector(lua_State* L, int index, cc::ValueVector* out, const char* functionName = "");
// The call's arguments 2 to count + 1 (1 is the object called), appended.
bool read_lua_varargs_value_vector(lua_State* L, int count, cc::ValueVector* out);
