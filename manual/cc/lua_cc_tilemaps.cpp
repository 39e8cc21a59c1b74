// cc.TMXLayer: getTileGIDAt and setTiles; cc.TMXTiledMap:getPropertiesForGID;
// ccexp.TMXLayer:getTileGIDAt shares the first.
#include "lua_cc_tilemaps.h"

#include <tolua++.h>

#include <cmath>
#include <new>
#include <vector>

#include "LuaScalarConversions.h"
#include "LuaStructConversions.h"
#include "LuaValueConversions.h"
#include "lua_binding_support.h"
#include "lua_cc_manual.h"
#include "lua_class_extras.h"
#include "tilemaps/ExperimentalTMX.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace tilemaps {

// One body for both layer classes: the template parameter picks the C++ class, while type and
// message supply the Lua type name and the text used in errors.
template <class Layer>
int getTileGIDAt(lua_State* L, const char* type, const char* message, FlagsAs flagsAs)
{
    auto* self = bindings::checked_self<Layer>(L, type, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    cc::Vec2 pos;
    if (!read_lua_vec2(L, 2, &pos, message))
        return 0;
    int flags = 0;
    if (argc == 2 && !read_lua_int32(L, 3, &flags, message))
        return 0;
    // Input and output in one: it starts as the script's number and the layer may write the tile's
    // flags into it. In the one-argument form the layer gets a null pointer instead and 0 is
    // pushed.
    cc::TMXTileFlags read = static_cast<cc::TMXTileFlags>(flags);
    const uint32_t gid = self->getTileGIDAt(pos, argc == 2 ? &read : nullptr);
    tolua_pushnumber(L, gid);
    const uint32_t bits = argc == 2 ? uint32_t(read) : 0;
    // The bits are the same and just the number differs: 0xC0000000 is pushed as 3221225472 when
    // unsigned and as -1073741824 when signed.
    tolua_pushnumber(L, flagsAs == FlagsAs::Signed ? lua_Number(int32_t(bits)) : lua_Number(bits));
    return 2;
}

// The template body is in this file and the header has the declaration alone, so the ccexp module
// can link only against an instantiation made here. The cc::TMXLayer one comes from its use below.
template int getTileGIDAt<cc::experimental::TMXLayer>(lua_State*, const char*, const char*, FlagsAs);

} // namespace tilemaps

namespace {

const char* const kLayerType = "cc.TMXLayer";
const char* const kMapType = "cc.TMXTiledMap";

int lua_cc_TMXLayer_getTileGIDAt(lua_State* L)
{
    // Leaves flagsAs at its default, so cc.TMXLayer reports its flags unsigned.
    return tilemaps::getTileGIDAt<cc::TMXLayer>(L, kLayerType, "cc.TMXLayer:getTileGIDAt");
}

// layer:setTiles(gids): the layer's gids from its first tile. Only the given
// elements are read (never more than the layer holds); tiles after them
// become empty. An element that is not a whole number from 0 to 2^32 - 1, or
// whose tile id the layer's tile set does not hold, refuses the whole call.
int lua_cc_TMXLayer_setTiles(lua_State* L)
{
    const char* message = "cc.TMXLayer:setTiles";
    auto* self = bindings::checked_self<cc::TMXLayer>(L, kLayerType, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    // Anything but a table counts as length 0 and so ends in the same error as an empty table.
    const size_t given = lua_istable(L, 2) ? lua_objlen(L, 2) : 0;
    if (given == 0)
        return luaL_error(L, "%s", bindings::kEmptyTable);
    // Cuts surplus elements off before memory is reserved: 150 numbers for a 10 by 10 layer give a
    // count of 100, and the last 50 are not even checked.
    const size_t count = std::min(given, self->grid().tileCount());
    std::vector<uint32_t> gids;
    // Turns a failed allocation into a Lua error that the script can catch.
    try {
        gids.resize(count);
    } catch (const std::bad_alloc&) {
        return luaL_error(L, bindings::kAllocationFailed, "lua_cc_TMXLayer_setTiles");
    }
    for (size_t i = 0; i < count; ++i) {
        lua_rawgeti(L, 2, int(i + 1));
        const int kind = lua_type(L, -1);
        // A nil inside the table becomes 0, the empty tile. The test uses the real type, so the
        // string "5" is refused although Lua could convert it.
        const lua_Number value = kind == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
        lua_pop(L, 1);
        // The range is written as a negated "inside" test so that NaN, for which every comparison
        // is false, is refused too. Once it passes, the cast to uint32_t below loses nothing.
        if ((kind != LUA_TNUMBER && kind != LUA_TNIL) || !(value >= 0 && value <= 4294967295.0) ||
            std::floor(value) != value)
            return luaL_error(L, bindings::kGidOutOfRange, message, int(i + 1));
        gids[i] = uint32_t(value);
    }
    // setTiles reports the refused element counted from 0, and Lua counts from 1: failed 4 is
    // named as element 5. The loop above has finished by now, so a bad number found there leaves
    // the layer untouched.
    size_t failed = 0;
    if (!self->setTiles(gids.data(), gids.size(), &failed))
        return luaL_error(L, bindings::kGidOutOfRange, message, int(failed + 1));
    lua_settop(L, 1);
    return 1;
}

int lua_cc_TMXTiledMap_getPropertiesForGID(lua_State* L)
{
    const char* message = "cc.TMXTiledMap:getPropertiesForGID";
    auto* self = bindings::checked_self<cc::TMXTiledMap>(L, kMapType, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    int gid = 0;
    // A gid that does not read as a 32-bit integer ends the call without a result and without
    // asking the map.
    if (!read_lua_int32(L, 2, &gid, message))
        return 0;
    push_lua_value(L, self->getPropertiesForGID(gid));
    return 1;
}

const luaL_Reg kLayerFunctions[] = {
    {"getTileGIDAt", lua_cc_TMXLayer_getTileGIDAt},
    {"setTiles", lua_cc_TMXLayer_setTiles},
    {nullptr, nullptr},
};

const luaL_Reg kMapFunctions[] = {
    {"getPropertiesForGID", lua_cc_TMXTiledMap_getPropertiesForGID},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_TMXTiledMap_extend(lua_State* L)
{
    bind_class_extras(L, kMapType, kMapFunctions);
}

void lua_cc_TMXLayer_extend(lua_State* L)
{
    bind_class_extras(L, kLayerType, kLayerFunctions);
}
