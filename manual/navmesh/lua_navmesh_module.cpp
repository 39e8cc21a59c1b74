// The opener of module "navmesh" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "lua_cc_navmesh_auto.hpp"
#include "navmesh/lua_cc_navmesh_manual.h"

int bind_navmesh_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_navmesh_register_module(S); }, bind_navmesh_agent_extras});
}
