// Ownership of objects by Lua's collector: "tolua_gc" maps an owned object's
// address to the metatable of the type it was owned as; the class "__gc"
// event runs that type's ".collector" (or free) when the userdata dies.
#include "tolua_collector.h"
#include "tolua_internal.h"
#include "tolua_texts.h"

#include <cstdlib>
#include <cstring>

using namespace tolua_detail;

TOLUA_API void* tolua_copy(lua_State* L, void* value, unsigned int size)
{
    void* clone = std::malloc(size);
    if (!clone)
        tolua_error(L, tolua_text::kNoMemory, nullptr);
    std::memcpy(clone, value, size);
    return clone;
}

TOLUA_API int tolua_register_gc(lua_State* L, int lo)
{
    lo = absindex(L, lo);
    void* value = boxed_address(L, lo);
    if (!value)
        return 0;
    push_registry(L, kGc);
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2);
    int success = lua_isnil(L, -1);           // not owned yet
    if (success) {
        lua_pushlightuserdata(L, value);
        lua_getmetatable(L, lo);
        lua_rawset(L, -4);
    }
    lua_pop(L, 2);
    return success;
}

TOLUA_API int tolua_default_collect(lua_State* tolua_S)
{
    std::free(tolua_tousertype(tolua_S, 1, nullptr));
    return 0;
}

namespace {

// Handed by the "__gc" event to a guarded collector as its second argument:
// no script can make a light userdata of this address.
char s_collecting;

// obj token -> (): the collector in upvalue 1 for the object, when the
// "__gc" event calls; an error for any other caller.
int guarded_collect(lua_State* L)
{
    if (!lua_islightuserdata(L, 2) || lua_touserdata(L, 2) != &s_collecting)
        return luaL_error(L, "a class's collector runs only when Lua collects an object it owns");
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

} // namespace

void tolua_push_collector(lua_State* L, lua_CFunction collector)
{
    lua_pushcfunction(L, collector);
    lua_pushcclosure(L, guarded_collect, 1);
}

void tolua_set_collector(lua_State* L, const char* type, lua_CFunction collector)
{
    if (!collector || !type)
        return;
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, kCollector);
        tolua_push_collector(L, collector);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Upvalues: the "tolua_gc" table and the "tolua_super" table.
TOLUA_API int class_gc_event(lua_State* L)
{
    void* u = boxed_address(L, 1);
    if (!u)
        return 0;
    lua_pushvalue(L, lua_upvalueindex(1));    // gc
    if (!lua_istable(L, -1))
        return 0;
    lua_pushlightuserdata(L, u);
    lua_rawget(L, -2);                        // gc owner_mt
    if (lua_isnil(L, -1) || !lua_getmetatable(L, 1))
        return 0;
    int top = lua_gettop(L);                  // gc owner_mt mt
    if (tolua_fast_isa(L, top, top - 1, lua_upvalueindex(2))) {
        lua_pushstring(L, kCollector);
        lua_rawget(L, -2);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushcfunction(L, tolua_default_collect);
        }
        lua_pushvalue(L, 1);
        lua_pushlightuserdata(L, &s_collecting);
        lua_call(L, 2, 0);
        lua_pushlightuserdata(L, u);
        lua_pushnil(L);
        lua_rawset(L, top - 2);
    }
    return 0;
}
