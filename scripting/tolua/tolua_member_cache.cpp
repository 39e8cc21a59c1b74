// The member caches of the class __index events (see tolua_member_cache.h).
#include "tolua_member_cache.h"

namespace tolua_detail {

unsigned long g_member_generation = 1;        // a new cache (generation 0) is never current

namespace {

TableHead* writable(const TableHead* head)
{
    return const_cast<TableHead*>(head);
}

// Sets the read mark; true when it was not set (the table may have changed
// since another cache read it).
bool mark(const TableHead* head)
{
    const bool was = (head->flags & kReadMark) != 0;
    writable(head)->flags |= kReadMark;
    return !was;
}

// The checks behind member_cache_usable, on two scratch tables.
bool core_keeps_the_marks(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_newtable(L);                          // t
    lua_newtable(L);                          // t mt
    lua_pushvalue(L, -1);
    lua_setmetatable(L, top + 1);
    lua_newtable(L);                          // t mt u, t the metatable of u
    lua_pushvalue(L, top + 1);
    lua_setmetatable(L, top + 3);
    const TableHead* t = table_head(L, top + 1);
    bool ok = t->type == LUA_TTABLE && t->metatable == table_head(L, top + 2);
    auto marked = [&] { return (t->flags & kReadMark) != 0; };
    if (ok) {
        mark(t);
        lua_getfield(L, top + 1, "k");        // reads, also through metatables
        lua_getfield(L, top + 3, "k");
        lua_pushliteral(L, "k");
        lua_rawget(L, top + 1);
        ok = marked();
        lua_pushinteger(L, 1);                // every kind of store clears the mark
        lua_setfield(L, top + 1, "k");
        ok = ok && !marked();
        mark(t);
        lua_pushliteral(L, "k");
        lua_pushinteger(L, 2);
        lua_rawset(L, top + 1);
        ok = ok && !marked();
        mark(t);
        lua_pushliteral(L, "k");
        lua_pushnil(L);
        lua_rawset(L, top + 1);
        ok = ok && !marked();
        lua_pushnil(L);
        lua_setmetatable(L, top + 1);
        ok = ok && t->metatable == nullptr;
    }
    lua_settop(L, top);
    return ok;
}

} // namespace

bool member_cache_usable(lua_State* L)
{
    static const bool usable = core_keeps_the_marks(L);
    return usable;
}

bool member_cache_start_over(lua_State* L, MemberCache& cache, int mt)
{
    lua_newtable(L);
    lua_replace(L, lua_upvalueindex(4));
    lua_newtable(L);
    lua_replace(L, lua_upvalueindex(5));
    cache.entries = 0;
    cache.levels = 0;
    cache.generation = 0;
    const int top = lua_gettop(L);
    lua_newtable(L);                          // anchor
    lua_pushvalue(L, mt);
    bool changed = false;
    int n = 0;
    for (;;) {                                // anchor level
        if (n == MemberCache::kMaxLevels) {   // never remembered for this class
            cache.owner = nullptr;
            lua_settop(L, top);
            return false;
        }
        cache.level[n] = table_head(L, -1);
        changed |= mark(cache.level[n]);
        lua_pushvalue(L, -1);
        lua_rawseti(L, top + 1, 2 * n + 1);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_rawget(L, -2);                    // anchor level get
        cache.getters[n] = nullptr;
        if (lua_istable(L, -1)) {
            cache.getters[n] = table_head(L, -1);
            changed |= mark(cache.getters[n]);
            lua_rawseti(L, top + 1, 2 * n + 2);
        } else {
            lua_pop(L, 1);
        }
        ++n;
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    lua_settop(L, top + 1);
    lua_replace(L, lua_upvalueindex(6));
    if (changed)
        ++g_member_generation;
    cache.levels = n;
    cache.generation = g_member_generation;
    return true;
}

} // namespace tolua_detail
