// What the __index event of a class metatable remembers between lookups on
// objects: per member name, what the walk along the class chain found
// (a member, a ".get" accessor or array, or nothing), so that an inherited
// member costs one table read, like a member of the object's own class.
//
// The remembered results stay right while none of the tables they were read
// from changes: the levels of the chain and their ".get" tables. A script
// may change those through an assignment, a rawset or setmetatable, which
// no event sees; the cache therefore marks each table it reads with a bit
// of the table's own record that the Lua 5.1 core never sets and clears on
// every store into the table (the core keeps the "metamethod known absent"
// bits in that byte and drops them all on a store), and compares the chain's
// links before every use. A cleared mark or a changed link starts the cache
// over and advances a generation that every other cache compares, since
// they may have read the same table.
#pragma once

#include "tolua_core_records.h"

namespace tolua_detail {

struct MemberCache {
    static constexpr int kMaxLevels = 24;
    static constexpr int kMaxEntries = 1024;  // then the cache starts over

    const TableHead* owner = nullptr;         // the class metatable of the event
    const TableHead* noPeer = nullptr;        // the environment of an object without a peer
    unsigned long generation = 0;             // of the chain below; 0: none read yet
    int entries = 0;
    int levels = 0;
    const TableHead* level[kMaxLevels]{};     // the chain from the owner up
    const TableHead* getters[kMaxLevels]{};   // each level's ".get" table, or null
};

// Bit of TableHead::flags that the cache sets; the core only ever clears it.
constexpr unsigned char kReadMark = 0x80;

extern unsigned long g_member_generation;

// True when everything `cache` remembers still holds.
inline bool member_cache_current(const MemberCache& cache)
{
    if (cache.generation != g_member_generation)
        return false;
    for (int i = 0; i < cache.levels; ++i) {
        const TableHead* level = cache.level[i];
        const TableHead* up = i + 1 < cache.levels ? cache.level[i + 1] : nullptr;
        if (!(level->flags & kReadMark) || level->metatable != up)
            return false;
        if (cache.getters[i] && !(cache.getters[i]->flags & kReadMark))
            return false;
    }
    return cache.levels > 0;
}

// Starts the cache of the running __index event over (upvalues: 3 the
// MemberCache, 4 members, 5 accessors, 6 the chain's tables, kept alive)
// for the chain from the metatable at `mt`. False when the chain is too
// long to remember.
bool member_cache_start_over(lua_State* L, MemberCache& cache, int mt);

} // namespace tolua_detail
