// Readers of scalar Lua arguments and the usertype test of object arguments.
//
// Reader contract: read_lua_<type>(L, index, out, functionName) returns false
// for a null state or out pointer or when the value fails the reader's test
// (an index beyond the stack top fails every test); `out` is then untouched.
// Nothing is raised or logged: the calling binding raises its own error.
// functionName is the caller's name and is not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

struct lua_State;

bool read_lua_number(lua_State* L, int index, double* out, const char* functionName = "");
bool read_lua_int32(lua_State* L, int index, int* out, const char* functionName = "");
// The 32-bit rule of read_lua_int32, stored in the engine's long.
bool read_lua_long(lua_State* L, int index, long* out, const char* functionName = "");
bool read_lua_ssize(lua_State* L, int index, ssize_t* out, const char* functionName = "");
bool read_lua_int64(lua_State* L, int index, long long* out, const char* functionName = "");
bool read_lua_uint32(lua_State* L, int index, unsigned int* out, const char* functionName = "");
// The 32-bit wrap of read_lua_uint32, stored in the engine's size_t.
bool read_lua_size_t(lua_State* L, int index, size_t* out, const char* functionName = "");
bool read_lua_uint16(lua_State* L, int index, unsigned short* out, const char* functionName = "");
// A byte argument (opacity and the like) held in a 16-bit variable.
bool read_lua_uint8_as_uint16(lua_State* L, int index, unsigned short* out, const char* functionName = "");
// nil reads as false.
bool read_lua_bool(lua_State* L, int index, bool* out, const char* functionName = "");
// nil reads as the empty string; a number is turned into its text in its
// stack slot; zero bytes inside the text are kept.
bool read_lua_string(lua_State* L, int index, std::string* out, const char* functionName = "");

// True for nil, for a usertype of `type` or of a type derived from it, and,
// when allowMissing is set, for an index beyond the stack top.
bool is_lua_usertype(lua_State* L, int index, const char* type, bool allowMissing);
