// The hand-written methods of the tile layers shared by module cc and module
// ccexp.
#pragma once

#include <lua.hpp>

namespace tilemaps {

// layer:getTileGIDAt(pos [, flags]) -> gid, flags: the tile id and its flip
// bits (flags 0 in the one-argument form); nothing when a read fails.
template <class Layer>
int getTileGIDAt(lua_State* L, const char* type, const char* message);

} // namespace tilemaps
