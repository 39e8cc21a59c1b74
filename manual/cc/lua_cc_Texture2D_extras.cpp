// cc.Texture2D:setTexParameters with the four values as numbers.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "LuaNumberRules.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "renderer/Texture2D.h"

namespace {

// texture:setTexParameters(minFilter, magFilter, wrapS, wrapT); no result.
int lua_cc_Texture2D_setTexParameters(lua_State* L)
{
    // The class name checked here has to match the one used for registration in the extend
    // function below.
    auto* self = bindings::checked_self<cc::Texture2D>(L, "cc.Texture2D", "cc.Texture2D:setTexParameters");
    const int argc = lua_gettop(L) - 1;
    if (argc != 4)
        return bindings::wrong_count(L, bindings::kWrongCountNamed, "'setTexParameters' function of Texture2D", argc, 4);
    // The four values are gathered into one struct so that the texture receives them in a single
    // call.
    cc::Texture2D::TexParams params;
    // Script arguments fill the fields in order from index 2 to 5. The last parameter of
    // tolua_tonumber is the value for a missing argument, though the count check has already ruled
    // that case out.
    params.minFilter = lua_number_wrap32(tolua_tonumber(L, 2, 0));
    params.magFilter = lua_number_wrap32(tolua_tonumber(L, 3, 0));
    params.wrapS = lua_number_wrap32(tolua_tonumber(L, 4, 0));
    params.wrapT = lua_number_wrap32(tolua_tonumber(L, 5, 0));
    self->setTexParameters(params);
    return 0;
}

const luaL_Reg kTextureFunctions[] = {
    {"setTexParameters", lua_cc_Texture2D_setTexParameters},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_Texture2D_extend(lua_State* L)
{
    bind_class_extras(L, "cc.Texture2D", kTextureFunctions);
}
