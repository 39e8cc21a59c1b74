/*
 * Converts the engine's deprecated containers to Lua tables and back by mutual recursion. The push
 * functions hand each element to push_element_value, which calls them again for a nested
 * container; the table readers do the same through to_object. Both directions ask for Lua stack
 * room before they descend, and a nested container that gets none is left out. Table readers push
 * values above the table while they walk it, so nested reads are given absolute indices. The
 * varargs reader works on the call's argument slots and does not descend into tables.
 */
#include "LuaDeprecatedConversions.h"

#include <string>
#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"
#include "LuaScalarConversions.h"
#include "LuaTableFields.h"
#include "deprecated/Scalars.h"
#include "deprecated/String.h"
#include "tolua_refid.h"

using namespace conversions;

namespace {

// Slots a nested container step needs above the current top.
const int kNestingSlots = 4;

// Pushes the Lua form of an element; false (nothing pushed) for an object
// without one, or for a nested container beyond the room of the Lua stack.
bool push_element_value(lua_State* L, cc::Ref* object)
{
    // The registered type is tried before the value forms below, so an object whose class is
    // registered is pushed as that object even if it is also a text, number or container.
    const LuaTypeNameMap& names = lua_type_name_map(L);
    auto found = names.find(typeid(*object).name());
    if (found != names.end()) {
        refid_push_object(L, object->_ID, &object->_luaID, object, found->second.c_str());
        return true;
    }
    if (auto* text = dynamic_cast<cc::__String*>(object)) {
        // Passed as a C string, so the Lua text ends at the first zero byte.
        lua_pushstring(L, text->getCString());
    } else if (auto* dictionary = dynamic_cast<cc::__Dictionary*>(object)) {
        if (!lua_checkstack(L, kNestingSlots))
            return false;
        push_lua_dictionary(L, dictionary);
    } else if (auto* array = dynamic_cast<cc::__Array*>(object)) {
        if (!lua_checkstack(L, kNestingSlots))
            return false;
        push_lua_array(L, array);
    } else if (auto* number = dynamic_cast<cc::__Double*>(object)) {
        lua_pushnumber(L, number->getValue());
    } else if (auto* single = dynamic_cast<cc::__Float*>(object)) {
        lua_pushnumber(L, single->getValue());
    } else if (auto* integer = dynamic_cast<cc::__Integer*>(object)) {
        lua_pushinteger(L, integer->getValue());
    } else if (auto* flag = dynamic_cast<cc::__Bool*>(object)) {
        lua_pushboolean(L, flag->getValue());
    } else {
        // Nothing has been pushed here, so the caller has just its own key to pop.
        return false;
    }
    return true;
}

// Takes the length from Lua, so zero bytes inside the text are kept. lua_tolstring gives null for
// a value without a text form, which is why both callers test for LUA_TSTRING first.
std::string string_at(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

cc::Ref* object_at(lua_State* L, int index)
{
    // The type test must come before the cast, since the userdata's address comes back untyped. A
    // userdata of another type gives null.
    tolua_Error error;
    if (!tolua_isusertype(L, index, "cc.Ref", 0, &error))
        return nullptr;
    return static_cast<cc::Ref*>(refid_live_usertype(L, index));
}

// The container object of the value at the absolute index, or null.
cc::Ref* to_object(lua_State* L, int index)
{
    // Switches on the exact type, so the text "12" stays a __String and is not turned into a
    // number.
    switch (lua_type(L, index)) {
    case LUA_TUSERDATA:
        return object_at(L, index);
    case LUA_TTABLE: {
        if (!lua_checkstack(L, kNestingSlots))
            return nullptr;
        // Element 1 alone decides the container: {10, x = 5} becomes an array and loses x, while
        // {[2] = 7} becomes a dictionary with the key "2". An empty table takes the dictionary
        // path, which yields null, so the outer container skips it.
        push_element(L, index, 1);
        bool isArray = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isArray) {
            cc::__Array* array = nullptr;
            read_lua_array(L, index, &array);
            return array;
        }
        cc::__Dictionary* dictionary = nullptr;
        read_lua_dictionary(L, index, &dictionary);
        return dictionary;
    }
    case LUA_TSTRING:
        return cc::__String::create(string_at(L, index));
    case LUA_TBOOLEAN:
        return cc::__Bool::create(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
        return cc::__Double::create(lua_tonumber(L, index));
    default:
        return nullptr;
    }
}

} // namespace

void push_lua_array(lua_State* L, const cc::__Array* array)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    if (!array)
        return;
    // The position advances after a stored element only, so a skipped object leaves no hole: A, an
    // object without a Lua form, B gives {A, B}.
    int i = 1;
    for (cc::Ref* object : *array) {
        if (!object)
            break;
        lua_pushinteger(L, i);
        if (push_element_value(L, object)) {
            lua_rawset(L, -3);
            ++i;
        } else {
            // Drops the key that was pushed for the element, leaving the table on top for the next
            // round.
            lua_pop(L, 1);
        }
    }
}

void push_lua_dictionary(lua_State* L, const cc::__Dictionary* dictionary)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    if (!dictionary)
        return;
    // Integer keys become Lua numbers, but read_lua_dictionary makes text keys: 5 comes back as
    // "5".
    bool intKeys = dictionary->getType() == cc::__Dictionary::DictType::INT_KEY;
    for (const cc::DictElement& element : *dictionary) {
        if (!element.getObject())
            continue;
        if (intKeys)
            lua_pushnumber(L, static_cast<lua_Number>(element.getIntKey()));
        else
            lua_pushstring(L, element.getStrKey());
        if (push_element_value(L, element.getObject()))
            lua_rawset(L, -3);
        else
            lua_pop(L, 1);
    }
}

bool read_lua_array(lua_State* L, int index, cc::__Array** out, const char*)
{
    tolua_Error error;
    if (!L || !out || !tolua_istable(L, index, 0, &error))
        return false;
    // A table that has named keys alone also has length 0 and ends here.
    int length = static_cast<int>(lua_objlen(L, index));
    if (length == 0)
        return true;
    cc::__Array* array = cc::__Array::createWithCapacity(length);
    for (int i = 1; i <= length; ++i) {
        push_element(L, index, i);
        refid_check_freed_element(L, lua_gettop(L), index, i);
        // Elements without a container form are left out and later ones move down: {1, print, 3}
        // gives an array of two.
        if (cc::Ref* object = to_object(L, lua_gettop(L)))
            array->addObject(object);
        lua_pop(L, 1);
    }
    *out = array;
    return true;
}

bool read_lua_dictionary(lua_State* L, int index, cc::__Dictionary** out, const char*)
{
    tolua_Error error;
    if (!L || !out || !tolua_istable(L, index, 0, &error))
        return false;
    cc::__Dictionary* dictionary = nullptr;
    // A nil key starts the traversal. The index must be absolute, because a relative one would
    // point elsewhere once the key is pushed.
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (lua_isstring(L, -2)) {
            // Created at the first key with a text form, before its value is converted, so {x =
            // print} gives an empty dictionary rather than null.
            if (!dictionary)
                dictionary = cc::__Dictionary::create();
            // lua_tostring changes a number key into a string in place, which would confuse
            // lua_next, so a copy is converted. The keys 3 and "3" both end up as "3".
            lua_pushvalue(L, -2);
            std::string key = lua_tostring(L, -1);
            lua_pop(L, 1);
            if (cc::Ref* object = to_object(L, lua_gettop(L)))
                dictionary->setObject(object, key);
        }
        // Removes the value but keeps the key, from which lua_next continues.
        lua_pop(L, 1);
    }
    *out = dictionary;
    return true;
}

bool read_lua_varargs_array(lua_State* L, int count, cc::__Array** out)
{
    if (!L || !out || count == 0)
        return false;
    cc::__Array* array = cc::__Array::create();
    for (int i = 2; i <= count + 1; ++i) {
        switch (lua_type(L, i)) {
        case LUA_TNUMBER: {
            double number = 0;
            read_lua_number(L, i, &number);
            // Unlike numbers in tables, which become __Double, these are cut to integers: 2.7
            // gives 2, and 3000000000 does not fit and gives INT32_MIN.
            array->addObject(cc::__Integer::create(lua_number_to_int(number)));
            break;
        }
        case LUA_TSTRING:
            array->addObject(cc::__String::create(string_at(L, i)));
            break;
        case LUA_TUSERDATA: {
            tolua_Error error;
            if (!tolua_isusertype(L, i, "cc.Ref", 0, &error)) {
                *out = array;
                return false;
            }
            if (auto* object = static_cast<cc::Ref*>(refid_live_usertype(L, i)))
                array->addObject(object);
            break;
        }
        default:
            // Nil, booleans, tables and functions are passed over, so the array can be shorter
            // than count.
            break;
        }
    }
    *out = array;
    return true;
}
