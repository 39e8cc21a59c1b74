#include "lua_cc_experimental_manual.h"

#include <lua.hpp>

#include <tolua++.h>

#include "lua_binding_support.h"
#include "lua_cc_tilemaps.h"
#include "tilemaps/ExperimentalTMX.h"
#include "tolua_refid.h"

namespace {

int lua_cc_experimental_TMXLayer_getTileGIDAt(lua_State* L)
{
    return tilemaps::getTileGIDAt<cc::experimental::TMXLayer>(L, "ccexp.TMXLayer", "ccexp.TMXLayer:getTileGIDAt",
                                                              tilemaps::FlagsAs::Signed);
}

// The class names "TMXLayer" and "TMXTiledMap" belong to both modules; a cast
// by class name keeps giving the cc classes, so that a cc map is never taken
// for an experimental one.
void keepCastNamesOfModuleCc(lua_State* L)
{
    LuaTypeNameMap& casts = lua_type_cast_map(L);
    for (const char* name : {"TMXLayer", "TMXTiledMap"}) {
        const std::string ccType = std::string("cc.") + name;
        luaL_getmetatable(L, ccType.c_str());
        const bool declared = lua_istable(L, -1);
        lua_pop(L, 1);
        if (declared)
            casts[name] = ccType;
    }
}

} // namespace

void lua_cc_experimental_TMXLayer_extend(lua_State* L)
{
    lua_pushstring(L, "ccexp.TMXLayer");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        bindings::guarded_function(L, "getTileGIDAt", lua_cc_experimental_TMXLayer_getTileGIDAt);
    lua_pop(L, 1);
}

int lua_cc_experimental_manual_register_module(lua_State* L)
{
    if (!L)
        return 0;
    lua_cc_experimental_TMXLayer_extend(L);
    keepCastNamesOfModuleCc(L);
    return 0;
}
