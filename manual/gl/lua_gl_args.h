// Argument tests and readers shared by module gl and cc.DrawPrimitives: the
// tolua tests in order with the function's "#f" message, the number kinds
// of GL parameters, and the temporary arrays that carry table data to GL.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"

namespace glbind {

// Tests the arguments from position 1 against `kinds`, one letter each:
// 'n' number (or numeric string), 's' string (nil, string or number),
// 't' table, 'b' boolean (nil or boolean); then that nothing follows. The
// first failing test raises `message` (a "#f" message) with its record.
void check_args_with_tolua(lua_State* L, const char* kinds, const char* message);

// The common case (every 'n' a Lua number, nothing more) without the tolua
// tests; anything else goes through them.
inline void check_args(lua_State* L, const char* kinds, const char* message)
{
    int position = 1;
    for (const char* kind = kinds; *kind; ++kind, ++position) {
        if (*kind != 'n' || lua_type(L, position) != LUA_TNUMBER)
            return check_args_with_tolua(L, kinds, message);
    }
    if (lua_gettop(L) >= position)
        check_args_with_tolua(L, kinds, message);
}

// Raises bindings::kCountTooSmall for the message (the "#f" form).
[[noreturn]] void raise_count_too_small(lua_State* L, const char* message, int argument, long long given,
                                        long long needed);
[[noreturn]] void raise_unknown_pixel_layout(lua_State* L, const char* message, uint32_t format, uint32_t type);
[[noreturn]] void raise_no_buffer_bound(lua_State* L, const char* message, uint32_t target);

inline uint32_t to_unsigned(lua_State* L, int index) { return lua_number_wrap32(lua_tonumber(L, index)); }
inline int32_t to_signed(lua_State* L, int index) { return lua_number_to_int(lua_tonumber(L, index)); }
inline float to_float(lua_State* L, int index) { return lua_number_to_float(lua_tonumber(L, index)); }
// A GL boolean given as a number: its low 8 bits.
inline unsigned char to_gl_boolean(lua_State* L, int index)
{
    return static_cast<unsigned char>(lua_number_wrap32(lua_tonumber(L, index)));
}
// A Lua boolean; nil counts as false.
inline bool to_boolean(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
// A string argument; nil gives the empty string.
inline const char* to_text(lua_State* L, int index)
{
    const char* text = lua_tostring(L, index);
    return text ? text : "";
}

template <class T>
T convert_element(double value)
{
    if constexpr (std::is_same_v<T, float>)
        return lua_number_to_float(value);
    else if constexpr (std::is_same_v<T, int32_t>)
        return lua_number_to_int(value);
    else
        return static_cast<T>(lua_number_wrap32(value));
}

// Entries 1 to count of the table at `index` (Lua indexing, so metamethods
// apply) converted to T; a nil or non-number entry gives 0. False, with
// nothing read, when the count is negative, its byte size does not fit in
// 32 bits or the array cannot be allocated.
template <class T>
bool read_table_array(lua_State* L, int index, long long count, std::vector<T>* out)
{
    if (count < 0 || static_cast<unsigned long long>(count) * sizeof(T) > std::numeric_limits<uint32_t>::max())
        return false;
    try {
        out->assign(static_cast<size_t>(count), T());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (long long i = 0; i < count; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(i + 1));
        lua_gettable(L, index);
        (*out)[static_cast<size_t>(i)] = convert_element<T>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

} // namespace glbind
