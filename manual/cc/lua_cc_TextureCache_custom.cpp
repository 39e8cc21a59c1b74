// cc.TextureCache, all that is written by hand: the two engine additions
// whose bindings are not of the generated shape (a table of memory figures;
// a call that reads nothing), and addImageAsync, whose handler is called
// once with the texture and released after that call.
#include "lua_cc_auto.hpp"
#include "lua_cc_manual.h"

#include <tolua++.h>

#include <string>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "tolua_refid.h"

namespace {

const char* const kTextureCacheType = "cc.TextureCache";

} // namespace

// cache:getCachedTextureMapMem() -> {key = memory figure, ...}
int lua_cc_TextureCache_getCachedTextureMapMem(lua_State* L)
{
    const char* name = "cc.TextureCache:getCachedTextureMapMem";
    auto* self = bindings::checked_self<cc::TextureCache>(L, kTextureCacheType, name);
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
    auto* self = bindings::checked_self<cc::TextureCache>(L, kTextureCacheType, "cc.TextureCache:initTexFormat");
    self->initTexFormat();
    lua_settop(L, 1);
    return 1;
}

namespace {

// cache:addImageAsync(path, function); the count is checked after the
// receiver.
int lua_cc_TextureCache_addImageAsync(lua_State* L)
{
    auto* cache = bindings::checked_self<cc::TextureCache>(L, kTextureCacheType, "cc.TextureCache:addImageAsync");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountTextureCache, "cc.TextureCache:addImageAsync", argc, 2);
    const std::string path = bindings::text_or_empty(L, 2);
    const int handler = refid_ref_function(L, 3);
    cache->addImageAsync(path, [handler](cc::Texture2D* texture) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushObject(texture, "cc.Texture2D");
        stack->callHandler(handler, 1);
        LuaEngine::getInstance()->releaseHandler(handler);
    });
    return 0;
}

} // namespace

void lua_cc_TextureCache_extend(lua_State* L)
{
    const luaL_Reg functions[] = {{"addImageAsync", lua_cc_TextureCache_addImageAsync}, {nullptr, nullptr}};
    bind_class_extras(L, kTextureCacheType, functions);
}
