/*
 * Turns a Lua description table into the engine's terrain record, beginning with the record's
 * defaults and overwriting only what the table supplies. The helpers push one key, convert its
 * value if the type fits and pop it again, so the stack is level between keys.
 */
#include "lua_cc_3d_terrain_data.h"

#include <lua.hpp>

#include "LuaScalarConversions.h"
#include "LuaStructConversions.h"

namespace {

// Pushes table[key] (ordinary indexing, so __index is honoured).
void field(lua_State* L, int table, const char* key)
{
    // The table index must be absolute: the pushed key would shift a relative one.
    lua_pushstring(L, key);
    lua_gettable(L, table);
}

void readText(lua_State* L, int table, const char* key, std::string* out)
{
    field(L, table, key);
    if (!lua_isnil(L, -1))
        read_lua_string(L, lua_gettop(L), out);
    lua_pop(L, 1);
}

template <class T>
void readNumber(lua_State* L, int table, const char* key, T* out)
{
    field(L, table, key);
    // lua_isnumber also accepts numeric text, so "2.5" is read as 2.5; other values leave the
    // default.
    if (lua_isnumber(L, -1))
        *out = static_cast<T>(lua_tonumber(L, -1));
    lua_pop(L, 1);
}

} // namespace

bool read_terrain_data(lua_State* L, int index, cc::Terrain::TerrainData* data, const char*)
{
    if (!L || !data)
        return false;
    *data = cc::Terrain::TerrainData();
    if (!lua_istable(L, index))
        return true;
    // A relative index is made absolute before anything is pushed: -1 with three values on the
    // stack becomes 3 + -1 + 1 = 3.
    index = index > 0 ? index : lua_gettop(L) + index + 1;
    field(L, index, "_chunkSize");
    if (lua_istable(L, -1))
        read_lua_size(L, lua_gettop(L), &data->_chunkSize);
    lua_pop(L, 1);
    readText(L, index, "_heightMapSrc", &data->_heightMapSrc);
    readText(L, index, "_alphaMapSrc", &data->_alphaMapSrc);
    field(L, index, "_detailMaps");
    if (lua_istable(L, -1)) {
        const int maps = lua_gettop(L);
        const int count = static_cast<int>(lua_objlen(L, maps));
        // A terrain holds four detail maps: a longer list is refused whole.
        if (count > cc::Terrain::kMaxDetailMaps) {
            // The list is popped here too, so a refusal leaves the stack level; the fields read
            // before it stay filled in.
            lua_pop(L, 1);
            return false;
        }
        for (int k = 1; k <= count; ++k) {
            lua_rawgeti(L, maps, k);
            // Entry k fills slot k - 1; an entry that is no table leaves its slot at the default.
            if (lua_istable(L, -1)) {
                cc::Terrain::DetailMap& slot = data->_detailMaps[k - 1];
                slot = cc::Terrain::DetailMap();
                slot._detailMapSize = 0;
                readText(L, lua_gettop(L), "_detailMapSrc", &slot._detailMapSrc);
                readNumber(L, lua_gettop(L), "_detailMapSize", &slot._detailMapSize);
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    readNumber(L, index, "_mapHeight", &data->_mapHeight);
    readNumber(L, index, "_mapScale", &data->_mapScale);
    readNumber(L, index, "_detailMapAmount", &data->_detailMapAmount);
    readNumber(L, index, "_skirtHeightRatio", &data->_skirtHeightRatio);
    return true;
}
