// The opener of module "spine" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "lua_cc_spine_auto.hpp"
#include "spine/lua_cc_spine_manual.h"

int bind_spine_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_spine_register_module(S); },
                          [](lua_State* S) { bind_skeleton_animation_extras(S); }});
}
