// Ownership of objects by Lua's collector: "tolua_gc" maps an owned object's
// address to the metatable of the type it was owned as; the class "__gc"
// event runs the collector "tolua_collectors" keeps for the userdata's type
// (or free) when the userdata dies.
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

// The ".collector" that scripts see: the "__gc" event calls the collector
// kept in "tolua_collectors", so a call from anywhere else raises and frees
// nothing.
int guarded_collect(lua_State* L)
{
    return luaL_error(L, "a class's collector runs only when Lua collects an object it owns");
}

} // namespace

void tolua_set_collector(lua_State* L, const char* type, lua_CFunction collector)
{
    if (!collector || !type)
        return;
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, kCollector);
        lua_pushcfunction(L, guarded_collect);
        lua_rawset(L, -3);
        push_registry(L, kCollectors);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -2);
            lua_pushcfunction(L, collector);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Upvalues: the "tolua_gc", "tolua_super" and "tolua_collectors" tables.
// What a script wrote at the metatable's ".collector" plays no part.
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
        lua_pushvalue(L, top);
        lua_rawget(L, lua_upvalueindex(3));
        if (!lua_iscfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushcfunction(L, tolua_default_collect);
        }
        lua_pushvalue(L, 1);
        lua_call(L, 1, 0);
        lua_pushlightuserdata(L, u);
        lua_pushnil(L);
        lua_rawset(L, top - 2);
    }
    return 0;
}
