/*
 * Moves arrays and string maps between Lua tables and C++ containers. The vector readers check for
 * a table, walk its elements from 1 to its length and append to the caller's container without
 * clearing it first. They differ on bad elements: most skip them, the vertex reader gives up at a
 * vertex table it cannot read, and the Vec2 array reader accepts all points or none. The push
 * functions leave one new table on top of the stack, or do nothing when the state is null.
 */
#include "LuaArrayConversions.h"

#include <memory>

#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"
#include "LuaScalarConversions.h"
#include "LuaStructConversions.h"
#include "LuaTableFields.h"

using namespace conversions;

namespace {

bool is_table_in_stack(lua_State* L, int index)
{
    tolua_Error error;
    // The top is checked first, so an index past the last argument is refused before tolua looks
    // at it.
    return lua_gettop(L) >= index && tolua_istable(L, index, 0, &error);
}

// Calls take(stack top) for each element 1..#t with the element pushed;
// take returns false to end the walk. The element is popped each time.
template <class Take>
bool each_element(lua_State* L, int table, Take take)
{
    // The length is taken once, before the walk, and without metamethods. In a table with holes it
    // may be any border, so elements after a hole can be missed.
    int length = static_cast<int>(lua_objlen(L, table));
    for (int i = 1; i <= length; ++i) {
        push_element(L, table, i);
        // The element's index is passed as an absolute one, so it still holds while take pushes
        // values of its own. Those must be gone when take returns, since the pop below removes
        // just one value.
        bool goOn = take(lua_gettop(L));
        lua_pop(L, 1);
        if (!goOn)
            return false;
    }
    return true;
}

// Elements that are not numbers are skipped and the result is still true, so the output can be
// shorter than the table and positions can shift. Numeric strings count as numbers: {1, "x", "3"}
// hands 1 and 3 to convert.
template <class T, class Convert>
bool read_number_vector(lua_State* L, int index, std::vector<T>* out, Convert convert)
{
    if (!L || !out || !is_table_in_stack(L, index))
        return false;
    return each_element(L, index, [&](int at) {
        if (lua_isnumber(L, at))
            out->push_back(convert(lua_tonumber(L, at)));
        return true;
    });
}

template <class T, class Reader>
bool read_table_vector(lua_State* L, int index, std::vector<T>* out, Reader reader)
{
    if (!L || !out || !is_table_in_stack(L, index))
        return false;
    return each_element(L, index, [&](int at) {
        T value;
        // An element that is no table, or that the reader refuses, is left out without failing the
        // whole read.
        if (lua_istable(L, at) && reader(L, at, &value, ""))
            out->push_back(value);
        return true;
    });
}

// push must leave exactly one value on the stack: lua_rawset then finds the value on top, the key
// below it and the table at -3.
template <class T, class Push>
void push_array(lua_State* L, const std::vector<T>& values, Push push)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    int i = 1;
    for (const T& value : values) {
        lua_pushinteger(L, i++);
        push(value);
        lua_rawset(L, -3);
    }
}

} // namespace

bool read_lua_float_vector(lua_State* L, int index, std::vector<float>* out, const char*)
{
    return read_number_vector(L, index, out, lua_number_to_float);
}

bool read_lua_int_vector(lua_State* L, int index, std::vector<int>* out, const char*)
{
    return read_number_vector(L, index, out, lua_number_to_int);
}

bool read_lua_ushort_vector(lua_State* L, int index, std::vector<unsigned short>* out, const char*)
{
    return read_number_vector(L, index, out, [](double number) {
        // Keeps the low 16 bits of the int: 65537 becomes 1 and -1 becomes 65535.
        return static_cast<unsigned short>(static_cast<uint32_t>(lua_number_to_int(number)));
    });
}

bool read_lua_string_vector(lua_State* L, int index, std::vector<std::string>* out, const char*)
{
    if (!L || !out || !is_table_in_stack(L, index))
        return false;
    return each_element(L, index, [&](int at) {
        std::string text;
        // lua_isstring is true for numbers as well, so these reach read_lua_string too, while
        // booleans, tables and nil are skipped.
        if (lua_isstring(L, at) && read_lua_string(L, at, &text))
            out->push_back(std::move(text));
        return true;
    });
}

bool read_lua_vec2_vector(lua_State* L, int index, std::vector<cc::Vec2>* out, const char*)
{
    return read_table_vector(L, index, out, read_lua_vec2);
}

bool read_lua_vec3_vector(lua_State* L, int index, std::vector<cc::Vec3>* out, const char*)
{
    return read_table_vector(L, index, out, read_lua_vec3);
}

bool read_lua_vertex_vector(lua_State* L, int index, std::vector<cc::V3F_C4B_T2F>* out, const char*)
{
    if (!L || !out || !is_table_in_stack(L, index))
        return false;
    return each_element(L, index, [&](int at) {
        if (!lua_istable(L, at))
            return true;
        cc::V3F_C4B_T2F vertex;
        // Unlike an element that is no table, a vertex that cannot be read ends the walk and the
        // call returns false. Vertices appended before it stay in the output.
        if (!read_lua_v3f_c4b_t2f(L, at, &vertex))
            return false;
        out->push_back(vertex);
        return true;
    });
}

// Only pairs whose key and value are both strings or numbers are taken. Numeric keys become text,
// so the keys 1 and "1" fall on the same entry and the one visited later wins. Entries already in
// the map stay unless a key matches.
bool read_lua_string_map(lua_State* L, int index, std::map<std::string, std::string>* out, const char*)
{
    if (!L || !out || !is_table_in_stack(L, index))
        return false;
    lua_pushnil(L);
    // The index must be absolute: with the key pushed, a negative one would point at another slot.
    // At the end lua_next pops the key and pushes nothing, so the stack is as it was.
    while (lua_next(L, index)) {
        if (lua_isstring(L, -2) && lua_isstring(L, -1)) {
            // A copy of the key: turning a numeric key into text in place
            // would break the walk.
            lua_pushvalue(L, -2);
            size_t keyLength = 0, valueLength = 0;
            const char* key = lua_tolstring(L, -1, &keyLength);
            // With the copied key on top, the value is at -2. Turning a numeric value into text
            // here changes only its stack slot, not the table.
            const char* value = lua_tolstring(L, -2, &valueLength);
            (*out)[std::string(key, keyLength)] = std::string(value, valueLength);
            lua_pop(L, 1);
        }
        // Removes the value and leaves the original key on top, from which lua_next goes on.
        lua_pop(L, 1);
    }
    return true;
}

// On success the caller owns the array and frees it with delete[]. An empty table also returns
// true but leaves *out and *count untouched, so the caller should set both beforehand. They are
// untouched on failure too.
bool read_lua_vec2_array(lua_State* L, int index, cc::Vec2** out, int* count, const char*)
{
    tolua_Error error;
    if (!L || !out || !count || !tolua_istable(L, index, 0, &error))
        return false;
    int length = static_cast<int>(lua_objlen(L, index));
    if (length == 0)
        return true;
    // Held by a unique_ptr so that the early return at a bad point frees the array.
    std::unique_ptr<cc::Vec2[]> points(new cc::Vec2[length]);
    for (int i = 1; i <= length; ++i) {
        push_element(L, index, i);
        bool ok = lua_istable(L, -1) && read_lua_vec2(L, lua_gettop(L), &points[i - 1]);
        // Popped before the result is tested, so the stack is balanced on failure as well.
        lua_pop(L, 1);
        if (!ok)
            return false;
    }
    *count = length;
    *out = points.release();
    return true;
}

void push_lua_vec2_points(lua_State* L, const cc::Vec2* points, int count)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    // Null points give an empty table, whatever the count says.
    for (int i = 0; points && i < count; ++i) {
        lua_pushinteger(L, i + 1);
        push_lua_vec2(L, points[i]);
        lua_rawset(L, -3);
    }
}

void push_lua_float_vector(lua_State* L, const std::vector<float>& values)
{
    push_array(L, values, [&](float value) { lua_pushnumber(L, value); });
}

void push_lua_int_vector(lua_State* L, const std::vector<int>& values)
{
    push_array(L, values, [&](int value) { lua_pushnumber(L, value); });
}

void push_lua_ushort_vector(lua_State* L, const std::vector<unsigned short>& values)
{
    push_array(L, values, [&](unsigned short value) { lua_pushnumber(L, value); });
}

void push_lua_string_vector(lua_State* L, const std::vector<std::string>& values)
{
    push_array(L, values, [&](const std::string& value) { lua_pushstring(L, value.c_str()); });
}

void push_lua_vec3_vector(lua_State* L, const std::vector<cc::Vec3>& values)
{
    push_array(L, values, [&](const cc::Vec3& value) { push_lua_vec3(L, value); });
}

// An empty map still pushes a table, so a caller with a valid state finds one result on the stack.
void push_lua_string_map(lua_State* L, const std::map<std::string, std::string>& values)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    for (const auto& entry : values)
        set_string(L, entry.first.c_str(), entry.second.c_str());
}
