// Field access shared by the table readers and writers. Reads go through
// lua_gettable (an __index metamethod takes part); writes are raw sets.
// A record's field list, written once, serves both its reader and its
// writer (read_fields, push_fields).
#pragma once

#include <initializer_list>
#include <string>
#include <tuple>

#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"

namespace conversions {

// True when the value at `index` is a table.
inline bool is_table(lua_State* L, int index)
{
    tolua_Error error;
    return tolua_istable(L, index, 0, &error) != 0;
}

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

// Field lists --------------------------------------------------------------
//
// A field is its Lua key, its place in the record (a member, or a member of
// a member: the path of member pointers) and a rule. A rule reads the value
// under the key into the member (false ends the record's read) and writes the
// member back under the key:
//   AsFloat, AsByte, AsInt, AsInt64, AsWrap32: a nil key gives the field's
//     fallback, any other value lua_tonumber (0 for what is no number), then
//     the number rule of the name, cast to the member;
//   AsRequiredFloat: like AsFloat but a nil key fails the read;
//   AsText: a value with a text form, whole (zero bytes kept), else "";
//   AsCText: the same up to its first zero byte.
// Numbers are written as numbers, texts up to their first zero byte.

template <auto First, auto... Rest>
struct MemberPath {
    template <class Record>
    static auto& in(Record& record)
    {
        if constexpr (sizeof...(Rest) == 0)
            return record.*First;
        else
            return MemberPath<Rest...>::in(record.*First);
    }
};

struct NumberRule {
    template <class Member>
    static void push(lua_State* L, const char* key, const Member& value)
    {
        set_number(L, key, static_cast<double>(value));
    }
};

// A nil key gives the fallback, any other value lua_tonumber; then `Convert`.
template <auto Convert>
struct NumberAs : NumberRule {
    template <class Member>
    static bool read(lua_State* L, int table, const char* key, double fallback, Member& out)
    {
        out = static_cast<Member>(Convert(number_field(L, table, key, fallback)));
        return true;
    }
};

using AsFloat = NumberAs<lua_number_to_float>;
using AsByte = NumberAs<lua_number_to_byte>;
using AsInt = NumberAs<lua_number_to_int>;
using AsInt64 = NumberAs<lua_number_to_int64>;
using AsWrap32 = NumberAs<lua_number_wrap32>;

struct AsRequiredFloat : NumberRule {
    template <class Member>
    static bool read(lua_State* L, int table, const char* key, double, Member& out)
    {
        push_field(L, table, key);
        const bool present = !lua_isnil(L, -1);
        if (present)
            out = lua_number_to_float(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return present;
    }
};

struct TextRule {
    static void push(lua_State* L, const char* key, const std::string& value) { set_string(L, key, value.c_str()); }
};

struct AsText : TextRule {
    static bool read(lua_State* L, int table, const char* key, double, std::string& out)
    {
        push_field(L, table, key);
        out.clear();
        if (lua_isstring(L, -1)) {
            size_t length = 0;
            const char* chars = lua_tolstring(L, -1, &length);
            out.assign(chars, length);
        }
        lua_pop(L, 1);
        return true;
    }
};

struct AsCText : TextRule {
    static bool read(lua_State* L, int table, const char* key, double, std::string& out)
    {
        push_field(L, table, key);
        out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return true;
    }
};

template <class Rule, auto... Path>
struct Field {
    const char* key;
    double fallback;

    template <class Record>
    bool read(lua_State* L, int table, Record& record) const
    {
        return Rule::read(L, table, key, fallback, MemberPath<Path...>::in(record));
    }
    template <class Record>
    void push(lua_State* L, const Record& record) const
    {
        Rule::push(L, key, MemberPath<Path...>::in(record));
    }
};

// One entry of a field list: field<AsFloat, &cc::Rect::origin, &cc::Vec2::x>("x").
template <class Rule, auto... Path>
constexpr Field<Rule, Path...> field(const char* key, double fallback = 0)
{
    return {key, fallback};
}

template <class... Fields>
constexpr std::tuple<Fields...> fields(Fields... list)
{
    return {list...};
}

// Reads the fields in their order from the table at the absolute index
// `table`; stops with false at the first field whose rule fails, the fields
// before it written. Leaves the stack as found.
template <class Record, class... Fields>
bool read_fields(lua_State* L, int table, Record& record, const std::tuple<Fields...>& list)
{
    return std::apply([&](const Fields&... each) { return (each.read(L, table, record) && ...); }, list);
}

// Pushes a new table with the fields in their order (raw sets); like
// push_number_record, the table starts without preallocated slots.
template <class Record, class... Fields>
void push_fields(lua_State* L, const Record& record, const std::tuple<Fields...>& list)
{
    lua_createtable(L, 0, 0);
    std::apply([&](const Fields&... each) { (each.push(L, record), ...); }, list);
}

// Reads the table at `index` into the record by its field list; false for a
// null state or record and for what is no table.
template <class Record, class... Fields>
bool read_record(lua_State* L, int index, Record* out, const std::tuple<Fields...>& list)
{
    return L && out && lua_istable(L, index) && read_fields(L, index, *out, list);
}

// push_fields for a state that may be null (then nothing is pushed).
template <class Record, class... Fields>
void push_record(lua_State* L, const Record& value, const std::tuple<Fields...>& list)
{
    if (L)
        push_fields(L, value, list);
}

} // namespace conversions
