// The opener of module "3d" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "3d/lua_cc_3d_manual.h"
#include "lua_cc_3d_auto.hpp"

int bind_3d_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_3d_register_module(S); }, bind_sprite3d_extras,
                          bind_terrain_extras, bind_bundle3d_extras, bind_3d_value_classes});
}
