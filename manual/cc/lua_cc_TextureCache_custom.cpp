// cc.TextureCache: the two engine additions whose bindings are not of the
// generated shape (a table of memory figures; a call that reads nothing).
#include "lua_cc_auto.hpp"

#include <tolua++.h>

#include "lua_binding_support.h"
#include "renderer/TextureCache.h"

namespace {

const char* const kType = "cc.TextureCache";

} // namespace

// cache:getCachedTextureMapMem() -> {key = memory figure, ...}
int lua_cc_TextureCache_getCachedTextureMapMem(lua_State* L)
{
    const char* name = "cc.TextureCache:getCachedTextureMapMem";
    auto* self = bindings::checked_self<cc::TextureCache>(L, kType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 0);
    const auto map = self->getCachedTextureMap();
    lua_newtable(L);
    for (const auto& [key, info] : map) {
        lua_pushstring(L, key.c_str()); // a key is cut at a zero byte
        lua_pushinteger(L, info ? info->mem : 0);
        lua_rawset(L, -3);
    }
    return 1;
}

// cache:initTexFormat(...) -> cache; arguments are not read.
int lua_cc_TextureCache_initTexFormat(lua_State* L)
{
    auto* self = bindings::checked_self<cc::TextureCache>(L, kType, "cc.TextureCache:initTexFormat");
    self->initTexFormat();
    lua_settop(L, 1);
    return 1;
}
