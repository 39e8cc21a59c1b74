// Field access shared by the table readers and writers. Reads go through
// lua_gettable (an __index metamethod takes part); writes are raw sets.
#pragma once

#include <initializer_list>

#include <lua.hpp>

namespace conversions {

// Pushes t[key] for the table at the absolute index `table`.
inline void push_field(lua_State* L, int table, const char* key)
{
    lua_pushstring(L, key);
    lua_gettable(L, table);
}

// Pushes t[i] for the table at the absolute index `table`.
inline void push_element(lua_State* L, int table, int i)
{
    lua_pushinteger(L, i);
    lua_gettable(L, table);
}

// t[key]: nil gives the fallback, anything else lua_tonumber (0 for what is
// no number). Leaves the stack as found.
inline double number_field(lua_State* L, int table, const char* key, double fallback)
{
    push_field(L, table, key);
    double value = lua_isnil(L, -1) ? fallback : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// Sets key = value on the table on top of the stack with raw sets.
inline void set_number(lua_State* L, const char* key, double value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

struct NumberField {
    template <class Number>
    NumberField(const char* key, Number value) : key(key), value(static_cast<double>(value))
    {
    }
    const char* key;
    double value;
};

// Pushes a new table holding the numbers under their keys (raw sets). The
// table starts without preallocated slots, so pairs walks it as it walks a
// table that a script filled key by key in the same order.
inline void push_number_record(lua_State* L, std::initializer_list<NumberField> fields)
{
    lua_createtable(L, 0, 0);
    for (const NumberField& field : fields)
        set_number(L, field.key, field.value);
}

inline void set_boolean(lua_State* L, const char* key, bool value)
{
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

inline void set_string(lua_State* L, const char* key, const char* value)
{
    lua_pushstring(L, key);
    lua_pushstring(L, value);
    lua_rawset(L, -3);
}

} // namespace conversions
