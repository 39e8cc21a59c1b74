// The hand-written methods of the tile layers shared by module cc and module
// ccexp.
#pragma once

#include <lua.hpp>

namespace tilemaps {

// layer:getTileGIDAt(pos [, flags]) -> gid, flags: the tile id and its flip
// bits (flags 0 in the one-argument form); nothing when a read fails. The
// ccexp layer pushes the flags as a signed 32-bit number, which its int32
// flags reader takes back whole (an unsigned 0xC0000000 would not fit it).
enum class FlagsAs { Unsigned, Signed };
template <class Layer>
int getTileGIDAt(lua_State* L, const char* type, const char* message, FlagsAs flagsAs = FlagsAs::Unsigned);

} // namespace tilemaps
