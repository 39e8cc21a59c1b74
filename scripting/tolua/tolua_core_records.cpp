// The check behind core_records_known (tolua_core_records.h).
#include "tolua_core_records.h"

namespace tolua_detail {

bool g_core_records_known = false;

namespace {

constexpr unsigned char kBit7 = 0x80;

// A table and a userdata made here, their heads compared with what the API
// says, and the table's bit 7 watched through reads and stores.
bool records_as_expected(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_newtable(L);                          // t
    lua_newtable(L);                          // t mt
    lua_pushvalue(L, -1);
    lua_setmetatable(L, top + 1);
    lua_newtable(L);                          // t mt u, t the metatable of u
    lua_pushvalue(L, top + 1);
    lua_setmetatable(L, top + 3);
    auto* t = const_cast<TableHead*>(table_head(L, top + 1));
    bool ok = t->type == LUA_TTABLE && t->metatable == table_head(L, top + 2) &&
              table_head(L, top + 3)->metatable == t;
    auto marked = [&] { return (t->flags & kBit7) != 0; };
    if (ok) {
        t->flags |= kBit7;
        lua_getfield(L, top + 1, "k");        // reads, also through metatables, keep it
        lua_getfield(L, top + 3, "k");
        lua_pushliteral(L, "k");
        lua_rawget(L, top + 1);
        ok = marked();
        lua_pushinteger(L, 1);                // every kind of store clears it
        lua_setfield(L, top + 1, "k");
        ok = ok && !marked();
        t->flags |= kBit7;
        lua_pushliteral(L, "k");
        lua_pushinteger(L, 2);
        lua_rawset(L, top + 1);
        ok = ok && !marked();
        t->flags |= kBit7;
        lua_pushliteral(L, "k");
        lua_pushnil(L);
        lua_rawset(L, top + 1);
        ok = ok && !marked();
        lua_pushnil(L);
        lua_setmetatable(L, top + 1);
        ok = ok && t->metatable == nullptr;
    }
    lua_settop(L, top);

    void* block = lua_newuserdata(L, 3 * sizeof(void*));  // u
    lua_newtable(L);
    lua_setmetatable(L, -2);
    lua_newtable(L);
    lua_setfenv(L, -2);
    lua_getmetatable(L, -1);                  // u mt
    lua_getfenv(L, -2);                       // u mt env
    const UdataHead* u = udata_head(block);
    ok = ok && u->type == LUA_TUSERDATA && u->metatable == table_head(L, -2) && u->env == table_head(L, -1) &&
         u->length == lua_objlen(L, -3);
    lua_settop(L, top);
    return ok;
}

} // namespace

bool core_records_known(lua_State* L)
{
    static const bool known = g_core_records_known = records_as_expected(L);
    return known;
}

} // namespace tolua_detail
