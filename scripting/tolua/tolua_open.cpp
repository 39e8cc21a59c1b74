// tolua_open: the runtime's registry tables and the Lua module `tolua`.
#include "tolua_internal.h"
#include "tolua_texts.h"

using namespace tolua_detail;

namespace {

// tolua.type(value): the type name of the last argument; "[no object]"
// without one (index 0 would read the slot above the stack top).
int tolua_bnd_type(lua_State* L)
{
    int top = lua_gettop(L);
    tolua_typename(L, top > 0 ? top : 1);
    return 1;
}

int tolua_bnd_takeownership(lua_State* L)
{
    int success = 0;
    if (boxed_address(L, 1) && lua_getmetatable(L, 1)) {
        lua_pop(L, 1);
        lua_gc(L, LUA_GCCOLLECT, 0);          // no to-be-collected address gets reused
        success = tolua_register_gc(L, 1);
    }
    lua_pushboolean(L, success);
    return 1;
}

int tolua_bnd_releaseownership(lua_State* L)
{
    int done = 0;
    void* u = boxed_address(L, 1);
    if (u) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        push_registry(L, kGc);
        lua_pushlightuserdata(L, u);
        lua_rawget(L, -2);                    // gc owner_mt
        lua_getmetatable(L, 1);
        if (lua_rawequal(L, -1, -2)) {        // released as the type it was owned as
            lua_pushlightuserdata(L, u);
            lua_pushnil(L);
            lua_rawset(L, -5);
            done = 1;
        }
    }
    lua_pushboolean(L, done);
    return 1;
}

// tolua.cast(object or light userdata, type name): the address pushed as
// that type (no rooting); nil when either argument is missing.
int tolua_bnd_cast(lua_State* L)
{
    void* v = lua_islightuserdata(L, 1) ? tolua_touserdata(L, 1, nullptr) : tolua_tousertype(L, 1, nullptr);
    const char* s = tolua_tostring(L, 2, nullptr);
    if (v && s)
        tolua_pushusertype(L, v, s);
    else
        lua_pushnil(L);
    return 1;
}

// tolua.isnull(object): true unless the last argument holds an object.
int tolua_bnd_isnull(lua_State* L)
{
    int top = lua_gettop(L);
    bool null = true;
    if (top == 0)
        null = true;
    else if (lua_islightuserdata(L, top))
        null = lua_touserdata(L, top) == nullptr;
    else if (lua_type(L, top) == LUA_TUSERDATA)
        null = boxed_address(L, top) == nullptr;
    lua_pushboolean(L, null);
    return 1;
}

// tolua.inherit(table, object): table[".c_instance"] = object.
int tolua_bnd_inherit(lua_State* L)
{
    lua_settop(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);         // a raw set needs a table
    lua_pushstring(L, kCInstance);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    return 0;
}

// tolua.setpeer(object, table or nil); a light userdata takes no peer.
int tolua_bnd_setpeer(lua_State* L)
{
    if (!lua_isuserdata(L, -2))
        return luaL_error(L, "%s", tolua_text::kSetpeerArg1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, TOLUA_NOPEER);
    } else if (!lua_istable(L, -1)) {
        return luaL_typerror(L, lua_gettop(L), "table");
    }
    lua_setfenv(L, -2);
    return 0;
}

// tolua.getpeer(object): the peer table or nil.
int tolua_bnd_getpeer(lua_State* L)
{
    lua_getfenv(L, -1);
    if (lua_rawequal(L, -1, TOLUA_NOPEER)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return 1;
}

// tolua.getcfunction(class or object, name): the member that a script
// assignment overrode, from the first ".backup" along the metatables.
int tolua_bnd_getcfunction(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "%s", tolua_text::kGetcfunctionArg2);
    if (!lua_getmetatable(L, 1))
        return luaL_error(L, "%s", tolua_text::kGetcfunctionArg1);
    for (;;) {                                // ... level
        lua_pushstring(L, kBackup);
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1))
            return 0;
        lua_remove(L, -2);
    }
}

// tolua.iskindof(class or object, type name)
int tolua_bnd_iskindof(lua_State* L)
{
    const char* type = luaL_checkstring(L, 2);
    if (!lua_getmetatable(L, 1))
        return luaL_error(L, "%s", tolua_text::kIskindofArg1);
    bool proxy = false;                       // a class proxy is tested as its class
    if (lua_istable(L, 1)) {
        lua_pushstring(L, kIsClass);
        lua_rawget(L, 1);
        proxy = lua_toboolean(L, -1);
        lua_pop(L, 1);
    }
    if (proxy) {
        lua_pushboolean(L, metatable_is_kind_of(L, -1, type));
        return 1;
    }
    lua_pop(L, 1);
    lua_pushboolean(L, is_usertype(L, 1, type));
    return 1;
}

void create_registry_table(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace

TOLUA_API void tolua_open(lua_State* L)
{
    int top = lua_gettop(L);
    push_registry(L, kOpened);
    if (!lua_isboolean(L, -1)) {
        lua_pushstring(L, kOpened);
        lua_pushboolean(L, 1);
        lua_rawset(L, LUA_REGISTRYINDEX);

        lua_pushstring(L, kUbox);             // address -> userdata, weak values
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "__mode");
        lua_pushstring(L, "v");
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);

        create_super_table(L);
        create_registry_table(L, kGc);
        create_registry_table(L, kValueRoot);
        create_registry_table(L, kCollectors);

        lua_pushstring(L, kGcEvent);
        push_registry(L, kGc);
        push_registry(L, kSuper);
        push_registry(L, kCollectors);
        lua_pushcclosure(L, class_gc_event, 3);
        lua_rawset(L, LUA_REGISTRYINDEX);

        tolua_newmetatable(L, kCommonClass);

        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "tolua", 0);
        tolua_beginmodule(L, "tolua");
        tolua_function(L, "type", tolua_bnd_type);
        tolua_function(L, "takeownership", tolua_bnd_takeownership);
        tolua_function(L, "releaseownership", tolua_bnd_releaseownership);
        tolua_function(L, "cast", tolua_bnd_cast);
        tolua_function(L, "isnull", tolua_bnd_isnull);
        tolua_function(L, "inherit", tolua_bnd_inherit);
        tolua_function(L, "setpeer", tolua_bnd_setpeer);
        tolua_function(L, "getpeer", tolua_bnd_getpeer);
        tolua_function(L, "getcfunction", tolua_bnd_getcfunction);
        tolua_function(L, "iskindof", tolua_bnd_iskindof);
        tolua_endmodule(L);
        tolua_endmodule(L);
    }
    lua_settop(L, top);
}
