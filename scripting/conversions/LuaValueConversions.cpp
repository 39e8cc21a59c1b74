#include "LuaValueConversions.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "LuaScalarConversions.h"
#include "LuaTableFields.h"

using namespace conversions;

namespace {

// Slots a nested container step needs above the current top.
const int kNestingSlots = 4;

bool has_lua_form(const cc::Value& value)
{
    switch (value.getType()) {
    case cc::Value::Type::INTEGER:
    case cc::Value::Type::FLOAT:
    case cc::Value::Type::DOUBLE:
    case cc::Value::Type::BOOLEAN:
    case cc::Value::Type::STRING:
    case cc::Value::Type::VECTOR:
    case cc::Value::Type::MAP:
    case cc::Value::Type::INT_KEY_MAP:
        return true;
    default:
        return false;
    }
}

bool is_container(const cc::Value& value)
{
    auto type = value.getType();
    return type == cc::Value::Type::VECTOR || type == cc::Value::Type::MAP || type == cc::Value::Type::INT_KEY_MAP;
}

// Whether an element can be pushed: a kind with a Lua form, and for a nested
// container room on the Lua stack (a very deep nesting is cut there).
bool can_push(lua_State* L, const cc::Value& value)
{
    return has_lua_form(value) && (!is_container(value) || lua_checkstack(L, kNestingSlots));
}

// Converts the value at the absolute index; false when it has no Value form.
bool to_value(lua_State* L, int index, cc::Value* out)
{
    switch (lua_type(L, index)) {
    case LUA_TTABLE: {
        if (!lua_checkstack(L, kNestingSlots))
            return false;
        push_element(L, index, 1);
        bool isVector = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isVector) {
            cc::ValueVector vector;
            read_lua_value_vector(L, index, &vector);
            *out = cc::Value(std::move(vector));
        } else {
            cc::ValueMap map;
            read_lua_value_map(L, index, &map);
            *out = cc::Value(std::move(map));
        }
        return true;
    }
    case LUA_TSTRING: {
        std::string text;
        if (!read_lua_string(L, index, &text))
            return false;
        *out = cc::Value(text);
        return true;
    }
    case LUA_TBOOLEAN: {
        bool flag = false;
        if (!read_lua_bool(L, index, &flag))
            return false;
        *out = cc::Value(flag);
        return true;
    }
    case LUA_TNUMBER: {
        double number = 0;
        if (!read_lua_number(L, index, &number))
            return false;
        *out = cc::Value(number);
        return true;
    }
    default:
        return false;
    }
}

// Walks the pairs of the table at the absolute index; for each key with a
// text form and each value with a Value form calls store(key text, value).
template <class Store>
bool read_pairs(lua_State* L, int index, Store store)
{
    tolua_Error error;
    if (!L || !tolua_istable(L, index, 0, &error))
        return false;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (lua_isstring(L, -2)) {
            // The key's text from a copy, so a numeric key stays a number.
            lua_pushvalue(L, -2);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            std::string key(text, length);
            lua_pop(L, 1);
            cc::Value value;
            if (to_value(L, lua_gettop(L), &value))
                store(key, std::move(value));
        }
        lua_pop(L, 1);
    }
    return true;
}

// atoi's reading of a key ("12abc" is 12, no digits 0); a value beyond the
// range of long saturates there before its low 32 bits are kept.
int int_key(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The nesting height of the table at the absolute index (1 for one holding
// no table), or -1 when it passes `limit` or the table lies on `path` (a
// cycle). `done` keeps the heights already found, so a table shared by
// several others is walked once.
int table_height(lua_State* L, int index, int limit, std::vector<const void*>& path,
                 std::unordered_map<const void*, int>& done)
{
    const void* self = lua_topointer(L, index);
    auto found = done.find(self);
    if (found != done.end())
        return found->second <= limit ? found->second : -1;
    if (limit <= 0 || std::find(path.begin(), path.end(), self) != path.end() || !lua_checkstack(L, 3))
        return -1;
    path.push_back(self);
    int height = 1;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (lua_type(L, -1) == LUA_TTABLE) {
            const int inner = table_height(L, lua_gettop(L), limit - 1, path, done);
            if (inner < 0) {
                lua_pop(L, 2);
                path.pop_back();
                return -1;
            }
            height = std::max(height, inner + 1);
        }
        lua_pop(L, 1);
    }
    path.pop_back();
    done[self] = height;
    return height;
}

} // namespace

void push_lua_value(lua_State* L, const cc::Value& value)
{
    if (!L)
        return;
    switch (value.getType()) {
    case cc::Value::Type::INTEGER:
        lua_pushinteger(L, value.asInt());
        break;
    case cc::Value::Type::FLOAT:
    case cc::Value::Type::DOUBLE:
        lua_pushnumber(L, value.asDouble());
        break;
    case cc::Value::Type::BOOLEAN:
        lua_pushboolean(L, value.asBool());
        break;
    case cc::Value::Type::STRING:
        lua_pushstring(L, value.asString().c_str());
        break;
    case cc::Value::Type::VECTOR:
        push_lua_value_vector(L, value.asValueVector());
        break;
    case cc::Value::Type::MAP:
        push_lua_value_map(L, value.asValueMap());
        break;
    case cc::Value::Type::INT_KEY_MAP:
        push_lua_value_map_int_key(L, value.asIntKeyMap());
        break;
    default:
        lua_pushnil(L);
        break;
    }
}

void push_lua_value_map(lua_State* L, const cc::ValueMap& map)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    for (const auto& entry : map) {
        if (!can_push(L, entry.second))
            continue;
        lua_pushstring(L, entry.first.c_str());
        push_lua_value(L, entry.second);
        lua_rawset(L, -3);
    }
}

void push_lua_value_map_int_key(lua_State* L, const cc::ValueMapIntKey& map)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    for (const auto& entry : map) {
        if (!can_push(L, entry.second))
            continue;
        lua_pushstring(L, std::to_string(entry.first).c_str());
        push_lua_value(L, entry.second);
        lua_rawset(L, -3);
    }
}

void push_lua_value_vector(lua_State* L, const cc::ValueVector& vector)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    int i = 1;
    for (const cc::Value& element : vector) {
        if (!can_push(L, element))
            continue;
        lua_pushinteger(L, i++);
        push_lua_value(L, element);
        lua_rawset(L, -3);
    }
}

bool read_lua_value(lua_State* L, int index, cc::Value* out, const char*)
{
    if (!L || !out)
        return false;
    to_value(L, index, out);
    return true;
}

bool read_lua_value_map(lua_State* L, int index, cc::ValueMap* out, const char*)
{
    if (!out)
        return false;
    return read_pairs(L, index, [&](const std::string& key, cc::Value&& value) { (*out)[key] = std::move(value); });
}

bool read_lua_value_map_int_key(lua_State* L, int index, cc::ValueMapIntKey* out, const char*)
{
    if (!out)
        return false;
    return read_pairs(L, index, [&](const std::string& key, cc::Value&& value) {
        (*out)[int_key(key)] = std::move(value);
    });
}

bool read_lua_value_vector(lua_State* L, int index, cc::ValueVector* out, const char*)
{
    tolua_Error error;
    if (!L || !out || !tolua_istable(L, index, 0, &error))
        return false;
    int length = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= length; ++i) {
        push_element(L, index, i);
        cc::Value value;
        if (to_value(L, lua_gettop(L), &value))
            out->push_back(std::move(value));
        lua_pop(L, 1);
    }
    return true;
}

bool read_lua_varargs_value_vector(lua_State* L, int count, cc::ValueVector* out)
{
    if (!L || !out || count == 0)
        return false;
    for (int i = 2; i <= count + 1; ++i) {
        cc::Value value;
        if (to_value(L, i, &value))
            out->push_back(std::move(value));
    }
    return true;
}

bool lua_table_nests_within(lua_State* L, int index, int maxDepth)
{
    if (!L || lua_type(L, index) != LUA_TTABLE)
        return false;
    std::vector<const void*> path;
    std::unordered_map<const void*, int> done;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    return table_height(L, index, maxDepth, path, done) > 0;
}
