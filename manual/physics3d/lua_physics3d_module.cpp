// The opener of module "physics3d" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "lua_cc_physics3d_auto.hpp"
#include "physics3d/lua_cc_physics3d_manual.h"

int bind_physics3d_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_physics3d_register_module(S); },
                          [](lua_State* S) { bind_physics3d_extras(S); }});
}
