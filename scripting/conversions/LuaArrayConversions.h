// Readers and writers of Lua arrays (and one map of texts) as standard
// containers. Array readers need the index within the stack and a table;
// they walk elements 1 to the table's length with normal indexing and
// append to `out` without clearing it; elements of the wrong kind are skipped.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/Types.h"
#include "math/Math.h"

struct lua_State;

bool read_lua_float_vector(lua_State* L, int index, std::vector<float>* out, const char* functionName = "");
bool read_lua_int_vector(lua_State* L, int index, std::vector<int>* out, const char* functionName = "");
bool read_lua_ushort_vector(lua_State* L, int index, std::vector<unsigned short>* out, const char* functionName = "");
bool read_lua_string_vector(lua_State* L, int index, std::vector<std::string>* out, const char* functionName = "");
bool read_lua_vec2_vector(lua_State* L, int index, std::vector<cc::Vec2>* out, const char* functionName = "");
bool read_lua_vec3_vector(lua_State* L, int index, std::vector<cc::Vec3>* out, const char* functionName = "");
// Stops at the first element that does not read, with false.
bool read_lua_vertex_vector(lua_State* L, int index, std::vector<cc::V3F_C4B_T2F>* out, const char* functionName = "");
// Every pair whose key and value have a text form; later keys replace earlier.
bool read_lua_string_map(lua_State* L, int index, std::map<std::string, std::string>* out,
                         const char* functionName = "");

// An array of points. On success with a non-empty table, *out is a new array
// (release it with delete[]) and *count its length; an empty table leaves
// both as they were. Any element that is not a point fails the read.
bool read_lua_vec2_array(lua_State* L, int index, cc::Vec2** out, int* count, const char* functionName = "");

// An array of {x, y} for the first `count` points.
void push_lua_vec2_points(lua_State* L, const cc::Vec2* points, int count);
void push_lua_float_vector(lua_State* L, const std::vector<float>& values);
void push_lua_int_vector(lua_State* L, const std::vector<int>& values);
void push_lua_ushort_vector(lua_State* L, const std::vector<unsigned short>& values);
void push_lua_string_vector(lua_State* L, const std::vector<std::string>& values);
void push_lua_vec3_vector(lua_State* L, const std::vector<cc::Vec3>& values);
void push_lua_string_map(lua_State* L, const std::map<std::string, std::string>& values);
