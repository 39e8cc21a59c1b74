// The opener of module "ccb" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "ccb/lua_cc_ccb_manual.h"
#include "lua_cc_ccb_auto.hpp"

int bind_ccb_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_ccb_register_module(S); }, [](lua_State* S) { bind_ccb_extras(S); }});
}
