// cc.Properties:createNonRefCounted, the one way a script makes a property
// tree it owns, and the collector that destroys such trees. Child namespaces
// reached from them stay owned by their parent and are never collected.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include <string>

#include "LuaScalarConversions.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_collector.h"
#include "platform/Properties.h"

namespace {

// cc.Properties:createNonRefCounted(url) -> the tree, owned by Lua; nil when
// the file does not read.
int lua_cc_Properties_createNonRefCounted(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.Properties:createNonRefCounted", argc, 1);
    std::string url;
    if (!read_lua_string(L, 2, &url, "cc.Properties:createNonRefCounted"))
        return bindings::invalid_arguments(L, "lua_cc_Properties_createNonRefCounted");
    cc::Properties* properties = cc::Properties::createNonRefCounted(url);
    if (!properties) {
        lua_pushnil(L);
        return 1;
    }
    tolua_pushusertype(L, properties, "cc.Properties");
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

const luaL_Reg kProperties[] = {
    {"createNonRefCounted", lua_cc_Properties_createNonRefCounted},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_Properties_extend(lua_State* L)
{
    bind_class_extras(L, "cc.Properties", kProperties);
    tolua_set_collector(L, "cc.Properties", bindings::collect<cc::Properties>);
}
