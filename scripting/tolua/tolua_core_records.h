// The heads of the Lua 5.1 core's table and full userdata records, read
// directly on the runtime's hottest paths (the class __index event and the
// receiver check of every binding) where the API would take several calls
// for what is one load here. core_records_known checks on scratch values,
// once per process, that this core lays the records out so and keeps the
// table bits the member cache uses; where it does not, every path keeps to
// the API.
#pragma once

#include <lua.hpp>

#include <cstddef>

namespace tolua_detail {

struct TableHead {
    void* next;
    unsigned char type;
    unsigned char marked;
    // Bits 0-4: metamethods the core found absent. The core sets bit 7 only
    // when it makes the table, never reads it, and clears the whole byte on
    // every store into the table (but for the integer-key stores of
    // lua_rawseti and table constructors).
    unsigned char flags;
    unsigned char sizeLog;
    const TableHead* metatable;
};

// Precedes the block that lua_touserdata gives for a full userdata.
struct UdataHead {
    void* next;
    unsigned char type;
    unsigned char marked;
    const TableHead* metatable;
    const TableHead* env;
    size_t length;
};

inline const TableHead* table_head(lua_State* L, int i)
{
    return static_cast<const TableHead*>(lua_topointer(L, i));
}

// The head of the full userdata whose block is `block` (lua_touserdata).
inline const UdataHead* udata_head(const void* block)
{
    return static_cast<const UdataHead*>(block) - 1;
}

// Set once core_records_known has run and passed.
extern bool g_core_records_known;

// Checks the layouts and the flag bits (once per process); true when the
// heads above may be read.
bool core_records_known(lua_State* L);

} // namespace tolua_detail
