// Conversions of engine objects and of engine vectors and maps of objects.
//
// Reference-counted objects (cc::Ref and its subclasses) go through the
// reference-id push: the object gets its id on the first push and its
// userdata stays rooted until the engine object dies. Other classes are
// pushed as plain usertypes that native code keeps owning. An object is
// pushed under the Lua type registered for its own run-time class
// in the state (lua_type_name_map), else under the caller's declared type; a container
// element whose run-time class is not registered is left out.
#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>

#include <lua.hpp>
#include <tolua++.h>

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Vector.h"
#include "LuaScalarConversions.h"
#include "tolua_refid.h"

namespace conversions {

// The run-time type name of the object: its complete class when T has
// virtual functions, T itself otherwise.
template <class T>
const char* runtime_type_name(const T* object)
{
    if constexpr (std::is_polymorphic<T>::value)
        return typeid(*object).name();
    else
        return typeid(T).name();
}

// The Lua type registered in the state for a run-time type name, or null.
inline const char* registered_lua_type(lua_State* L, const char* runtimeName)
{
    const LuaTypeNameMap& names = lua_type_name_map(L);
    auto found = names.find(runtimeName);
    return found == names.end() ? nullptr : found->second.c_str();
}

// The Lua type an argument must have to be read as a T: T's registered
// name, or "cc.Ref" for an engine class that no module registers.
template <class T>
const char* element_lua_type(lua_State* L)
{
    const char* name = registered_lua_type(L, typeid(T).name());
    return name ? name : "cc.Ref";
}

template <class T>
void push_ref(lua_State* L, T* object, const char* type)
{
    auto* mutableObject = const_cast<std::remove_const_t<T>*>(object);
    refid_push_object(L, mutableObject->_ID, &mutableObject->_luaID, mutableObject, type);
}

// The object of a usertype's address: engine objects are held by their
// cc::Ref address, plain objects by their own.
template <class T>
T* object_from_userdata(void* address)
{
    if constexpr (std::is_base_of<cc::Ref, T>::value)
        return static_cast<T*>(static_cast<cc::Ref*>(address));
    else
        return static_cast<T*>(address);
}

} // namespace conversions

// The Lua type to push the object under: the registered type of its run-time
// class, else defaultName; null for a null object. The text belongs to the
// type-name map.
template <class T>
const char* lua_type_name_of(lua_State* L, const T* object, const char* defaultName)
{
    if (!object)
        return nullptr;
    const char* registered = conversions::registered_lua_type(L, conversions::runtime_type_name(object));
    return registered ? registered : defaultName;
}

// Pushes one value: nil for a null object or a type that has no Lua class.
template <class T>
void push_lua_object(lua_State* L, const char* type, T* object)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    int top = lua_gettop(L);
    if constexpr (std::is_base_of<cc::Ref, T>::value)
        conversions::push_ref(L, object, type);
    else
        tolua_pushusertype(L, const_cast<void*>(static_cast<const void*>(object)), lua_type_name_of(L, object, type));
    if (lua_gettop(L) == top)
        lua_pushnil(L);
}

// nil reads as a null object; an absent argument or a value of another type
// fails with *out untouched; an object that was freed raises. The object is
// borrowed, not retained.
template <class T>
bool read_lua_object(lua_State* L, int index, const char* type, T** out, const char* functionName = "")
{
    if (!L || lua_gettop(L) < index)
        return false;
    if (!is_lua_usertype(L, index, type, false))
        return false;
    void* address = tolua_tousertype(L, index, nullptr);
    if (!address)
        refid_check_freed_argument(L, index);  // a freed object is no nil
    *out = conversions::object_from_userdata<T>(address);
    return true;
}

// An array of the elements under their own registered types, without holes.
template <class T>
void push_lua_vector(lua_State* L, const cc::Vector<T*>& vector)
{
    lua_createtable(L, 0, 0);
    int k = 1;
    for (T* object : vector) {
        if (!object)
            continue;
        const char* type = conversions::registered_lua_type(L, conversions::runtime_type_name(object));
        if (!type)
            continue;
        lua_pushnumber(L, k);
        conversions::push_ref(L, object, type);
        lua_rawset(L, -3);
        ++k;
    }
}

// A table keyed by the map's texts, elements under their own registered types.
template <class T>
void push_lua_map(lua_State* L, const cc::Map<std::string, T*>& map)
{
    lua_createtable(L, 0, 0);
    for (const auto& entry : map) {
        T* object = entry.second;
        if (!object)
            continue;
        const char* type = conversions::registered_lua_type(L, conversions::runtime_type_name(object));
        if (!type)
            continue;
        lua_pushstring(L, entry.first.c_str());
        conversions::push_ref(L, object, type);
        lua_rawset(L, -3);
    }
}

// Appends the objects of elements 1 to the table's length to `out` (which
// retains them). Elements that are not objects of T (checked against T's
// registered Lua type) are skipped; an object of T that was freed raises,
// naming its element and the table's argument.
template <class T>
bool read_lua_vector(lua_State* L, int index, cc::Vector<T*>* out, const char* functionName = "")
{
    tolua_Error error;
    if (!L || !out || !tolua_istable(L, index, 0, &error))
        return false;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;  // elements are pushed above it
    const char* type = conversions::element_lua_type<T>(L);
    int length = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= length; ++i) {
        lua_pushinteger(L, i);
        lua_gettable(L, index);
        if (lua_isuserdata(L, -1) && tolua_isusertype(L, -1, type, 0, &error)) {
            void* address = tolua_tousertype(L, -1, nullptr);
            if (!address)
                refid_check_freed_element(L, lua_gettop(L), index, i);
            if (T* object = conversions::object_from_userdata<T>(address))
                out->pushBack(object);
        }
        lua_pop(L, 1);
    }
    return true;
}

// Appends the objects among the arguments 2 to count + 1 (1 is the class
// table of a static call). Values that are no userdata are skipped; a
// userdata that is no engine object fails the read, the objects before it
// staying in `out`; engine objects that are not objects of T are skipped;
// an object of T that was freed raises, naming its argument.
template <class T>
bool read_lua_varargs_vector(lua_State* L, int count, cc::Vector<T*>* out)
{
    if (!L || !out || count == 0)
        return false;
    tolua_Error error;
    const char* type = conversions::element_lua_type<T>(L);
    for (int i = 2; i <= count + 1; ++i) {
        if (!lua_isuserdata(L, i))
            continue;
        if (!tolua_isusertype(L, i, "cc.Ref", 0, &error))
            return false;
        if (!tolua_isusertype(L, i, type, 0, &error))
            continue;
        if (T* object = conversions::object_from_userdata<T>(refid_live_usertype(L, i)))
            out->pushBack(object);
    }
    return true;
}
