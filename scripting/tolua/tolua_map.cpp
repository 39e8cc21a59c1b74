// Registration side of the binding API: usertypes and their inheritance,
// modules, classes (as proxy tables), functions, constants, variables and
// arrays.
#include "tolua_collector.h"
#include "tolua_internal.h"

#include <cstring>

using namespace tolua_detail;

namespace {

// "const " followed by at most 120 characters of `name`.
struct ConstName {
    char text[128] = "const ";
    explicit ConstName(const char* name) { std::strncat(text, name, 120); }
};

// Records `base` and every super class of `base` as super classes of `name`.
void mapsuper(lua_State* L, const char* name, const char* base)
{
    luaL_getmetatable(L, name);
    if (lua_isnil(L, -1) || !*base) {
        lua_pop(L, 1);
        return;
    }
    push_registry(L, kSuper);                 // mt super
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);                        // mt super table
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushstring(L, base);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    luaL_getmetatable(L, base);
    lua_rawget(L, -3);                        // mt super table base_table
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
    }
    lua_pop(L, 4);
}

// Makes the metatable of `base` (or the common class when there is no base
// and no parent yet) the metatable of `name`'s metatable.
void mapinheritance(lua_State* L, const char* name, const char* base)
{
    luaL_getmetatable(L, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    if (base && *base) {
        luaL_getmetatable(L, base);
    } else {
        if (lua_getmetatable(L, -1)) {
            lua_pop(L, 2);
            return;
        }
        luaL_getmetatable(L, kCommonClass);
    }
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
    lua_pop(L, 1);
}

// Pushes the accessor table `key` (".get" or ".set") of the table at the
// top, creating it when missing.
void push_accessors(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
}

} // namespace

namespace tolua_detail {

bool tolua_newmetatable(lua_State* L, const char* name)
{
    bool created = luaL_newmetatable(L, name);
    if (created) {
        lua_pushvalue(L, -1);
        lua_pushstring(L, name);
        lua_rawset(L, LUA_REGISTRYINDEX);     // registry[mt] = name
        install_class_events(L);
        state_data(L);                        // made before any object: collected after them
    }
    lua_pushstring(L, kClassName);
    lua_pushstring(L, name);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return created;
}

} // namespace tolua_detail

TOLUA_API void tolua_usertype(lua_State* L, const char* type)
{
    ConstName ctype(type);
    if (tolua_newmetatable(L, ctype.text) && tolua_newmetatable(L, type))
        mapsuper(L, type, ctype.text);        // a T is also a const T
}

TOLUA_API void tolua_beginmodule(lua_State* L, const char* name)
{
    if (!name) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {                 // a class proxy opens its metatable
        lua_pushstring(L, kIsClass);
        lua_rawget(L, -2);
        bool proxy = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (proxy && lua_getmetatable(L, -1))
            lua_remove(L, -2);
    }
}

TOLUA_API void tolua_endmodule(lua_State* L)
{
    lua_pop(L, 1);
}

TOLUA_API void tolua_module(lua_State* L, const char* name, int hasvar)
{
    if (name) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, name);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    if (hasvar && !has_module_metatable(L)) {
        lua_newtable(L);                      // module events; the old metatable goes behind them
        install_module_events(L);
        if (lua_getmetatable(L, -2))
            lua_setmetatable(L, -2);
        lua_setmetatable(L, -2);
    }
    lua_pop(L, 1);
}

TOLUA_API void tolua_cclass(lua_State* L, const char* lname, const char* name, const char* base,
                            lua_CFunction col)
{
    if (!base)
        base = "";
    ConstName cname(name);
    ConstName cbase(base);
    mapinheritance(L, name, base);
    mapinheritance(L, cname.text, name);
    mapsuper(L, cname.text, cbase.text);
    mapsuper(L, name, base);
    tolua_set_collector(L, name, col);
    tolua_set_collector(L, cname.text, col);

    lua_pushstring(L, lname);                 // module[lname] = proxy of the class
    lua_newtable(L);
    lua_pushstring(L, kIsClass);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    luaL_getmetatable(L, name);
    lua_setmetatable(L, -2);
    lua_rawset(L, -3);
}

TOLUA_API void tolua_class(lua_State* L, const char* name, const char* base)
{
    tolua_cclass(L, name, name, base, nullptr);
}

TOLUA_API void tolua_function(lua_State* L, const char* name, lua_CFunction func)
{
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
}

TOLUA_API void tolua_constant(lua_State* L, const char* name, lua_Number value)
{
    lua_pushstring(L, name);
    tolua_pushnumber(L, value);
    lua_rawset(L, -3);
}

TOLUA_API void tolua_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
    push_accessors(L, kGet);
    lua_pushstring(L, name);
    lua_pushcfunction(L, get);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (set) {
        push_accessors(L, kSet);
        lua_pushstring(L, name);
        lua_pushcfunction(L, set);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

// An array is a table in ".get" whose own metatable it is, with the
// element getter and setter as __index and __newindex.
TOLUA_API void tolua_array(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
    push_accessors(L, kGet);
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushstring(L, "__index");
    lua_pushcfunction(L, get);
    lua_rawset(L, -3);
    if (set) {
        lua_pushstring(L, "__newindex");
        lua_pushcfunction(L, set);
        lua_rawset(L, -3);
    }
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

TOLUA_API void tolua_dobuffer(lua_State* L, char* B, unsigned int size, const char* name)
{
    if (!luaL_loadbuffer(L, B, size, name))
        lua_pcall(L, 0, 0, 0);
}
