// Readers of the binding API (tolua_to*): a missing argument gives the
// default; object reads never look through a light userdata.
#include "tolua_internal.h"

#include <cstdlib>

using namespace tolua_detail;

static bool absent(lua_State* L, int narg)
{
    return lua_gettop(L) < std::abs(narg);
}

TOLUA_API lua_Number tolua_tonumber(lua_State* L, int narg, lua_Number def)
{
    return absent(L, narg) ? def : lua_tonumber(L, narg);
}

TOLUA_API const char* tolua_tostring(lua_State* L, int narg, const char* def)
{
    return absent(L, narg) ? def : lua_tostring(L, narg);
}

// Light userdata: its own address; a boxed object: the object's address.
TOLUA_API void* tolua_touserdata(lua_State* L, int narg, void* def)
{
    if (absent(L, narg))
        return def;
    if (lua_islightuserdata(L, narg))
        return lua_touserdata(L, narg);
    return tolua_tousertype(L, narg, def);
}

TOLUA_API void* tolua_tousertype(lua_State* L, int narg, void* def)
{
    if (narg > 0) {                           // the common case: one type read decides
        const int type = lua_type(L, narg);
        if (type == LUA_TNONE)
            return def;
        if (type == LUA_TUSERDATA)
            return lua_objlen(L, narg) < sizeof(void*) ? nullptr : *static_cast<void**>(lua_touserdata(L, narg));
        if (type != LUA_TTABLE)
            return nullptr;
    }
    if (absent(L, narg))
        return def;
    narg = absindex(L, narg);
    if (!lua_isuserdata(L, narg) && !push_table_instance(L, narg))
        return nullptr;
    return boxed_address(L, narg);
}

// The stack index itself: the value stays where it is.
TOLUA_API int tolua_tovalue(lua_State* L, int narg, int def)
{
    return absent(L, narg) ? def : narg;
}

TOLUA_API int tolua_toboolean(lua_State* L, int narg, int def)
{
    return absent(L, narg) ? def : lua_toboolean(L, narg);
}

// Pushes t[index] of the table at `lo`; the caller pops it.
static void push_field(lua_State* L, int lo, int index)
{
    lo = absindex(L, lo);
    lua_pushnumber(L, index);
    lua_gettable(L, lo);
}

TOLUA_API lua_Number tolua_tofieldnumber(lua_State* L, int lo, int index, lua_Number def)
{
    push_field(L, lo, index);
    lua_Number v = lua_isnil(L, -1) ? def : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

// The string stays alive in the table.
TOLUA_API const char* tolua_tofieldstring(lua_State* L, int lo, int index, const char* def)
{
    push_field(L, lo, index);
    const char* v = lua_isnil(L, -1) ? def : lua_tostring(L, -1);
    lua_pop(L, 1);
    return v;
}

TOLUA_API void* tolua_tofielduserdata(lua_State* L, int lo, int index, void* def)
{
    push_field(L, lo, index);
    void* v = lua_isnil(L, -1) ? def : lua_touserdata(L, -1);
    lua_pop(L, 1);
    return v;
}

TOLUA_API void* tolua_tofieldusertype(lua_State* L, int lo, int index, void* def)
{
    push_field(L, lo, index);
    void* v = lua_isnil(L, -1) ? def : boxed_address(L, -1);
    lua_pop(L, 1);
    return v;
}

TOLUA_API int tolua_tofieldvalue(lua_State* L, int lo, int index, int def)
{
    push_field(L, lo, index);
    int v = lua_isnil(L, -1) ? def : lo;
    lua_pop(L, 1);
    return v;
}

TOLUA_API int tolua_getfieldboolean(lua_State* L, int lo, int index, int def)
{
    push_field(L, lo, index);
    int v = lua_isnil(L, -1) ? def : lua_toboolean(L, -1);
    lua_pop(L, 1);
    return v;
}
