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

} // namespace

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
