/*
 * Reads one scalar argument from the Lua stack into a C++ variable, or tests the type of an object
 * argument. The number readers share one path: check the pointers, fetch through number_at,
 * convert by the rule of the target type, then store. The boolean, string and object functions
 * rely on tolua's type tests and accept nil, which the number readers refuse.
 */
#include "LuaScalarConversions.h"

#include <cstdlib>
#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"

namespace {

// The number at `index` (a number or a numeric string), read and tested in
// one step: only a zero needs the separate test.
bool number_at(lua_State* L, int index, double* number)
{
    *number = lua_tonumber(L, index);
    // lua_tonumber gives 0 both for a real zero and for what is no number, so "0" passes here and
    // "abc" fails. NaN differs from 0 and passes at once.
    return *number != 0 || lua_isnumber(L, index);
}

} // namespace

bool read_lua_number(lua_State* L, int index, double* out, const char*)
{
    // number_at writes its result even when it fails, so a local takes it and the caller's
    // variable keeps its old value.
    double number;
    if (!L || !out || !number_at(L, index, &number))
        return false;
    *out = number;
    return true;
}

bool read_lua_int32(lua_State* L, int index, int* out, const char*)
{
    double number;
    if (!L || !out || !number_at(L, index, &number))
        return false;
    *out = lua_number_to_int(number);
    return true;
}

bool read_lua_long(lua_State* L, int index, long* out, const char*)
{
    double number;
    if (!L || !out || !number_at(L, index, &number))
        return false;
    *out = lua_number_to_int(number);
    return true;
}

bool read_lua_ssize(lua_State* L, int index, ssize_t* out, const char*)
{
    // Going through read_lua_long brings its 32-bit rule along, even where ssize_t is wider. The
    // state is checked there.
    long value;
    if (!out || !read_lua_long(L, index, &value, ""))
        return false;
    *out = value;
    return true;
}

bool read_lua_int64(lua_State* L, int index, long long* out, const char*)
{
    double number;
    if (!L || !out || !number_at(L, index, &number))
        return false;
    *out = lua_number_to_int64(number);
    return true;
}

bool read_lua_uint32(lua_State* L, int index, unsigned int* out, const char*)
{
    double number;
    if (!L || !out || !number_at(L, index, &number))
        return false;
    *out = lua_number_wrap32(number);
    return true;
}

bool read_lua_size_t(lua_State* L, int index, size_t* out, const char*)
{
    double number;
    if (!L || !out || !number_at(L, index, &number))
        return false;
    *out = lua_number_wrap32(number);
    return true;
}

bool read_lua_uint16(lua_State* L, int index, unsigned short* out, const char*)
{
    double number;
    if (!L || !out || !number_at(L, index, &number))
        return false;
    *out = lua_number_wrap16(number);
    return true;
}

bool read_lua_uint8_as_uint16(lua_State* L, int index, unsigned short* out, const char*)
{
    double number;
    if (!L || !out || !number_at(L, index, &number))
        return false;
    *out = lua_number_to_byte(number);
    return true;
}

bool read_lua_bool(lua_State* L, int index, bool* out, const char*)
{
    tolua_Error error;
    // Only nil and real booleans pass; a number such as 1 is refused, although Lua itself would
    // treat it as true.
    if (!L || !out || !tolua_isboolean(L, index, 0, &error))
        return false;
    *out = lua_toboolean(L, index) != 0;
    return true;
}

bool read_lua_string(lua_State* L, int index, std::string* out, const char*)
{
    tolua_Error error;
    if (!L || !out || !tolua_isstring(L, index, 0, &error))
        return false;
    size_t length = 0;
    // Nil passes the test above but has no text, hence the null check below. A number is converted
    // in its slot, so this must not be used on a key during a lua_next walk.
    const char* text = lua_tolstring(L, index, &length);
    if (text)
        out->assign(text, length);
    else
        out->clear();
    return true;
}

bool is_lua_usertype(lua_State* L, int index, const char* type, bool allowMissing)
{
    if (!L)
        return false;
    // With two values on the stack, both 3 and -3 count as missing. The test is separate from
    // lua_isnil because a slot beyond the top has the type none, not nil.
    if (allowMissing && lua_gettop(L) < std::abs(index))
        return true;
    if (lua_isnil(L, index))
        return true;
    tolua_Error error;
    return tolua_isusertype(L, index, type, 0, &error) != 0;
}
