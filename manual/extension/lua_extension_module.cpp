// The opener of module "extension" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "extension/lua_cc_extension_manual.h"
#include "lua_cc_extension_auto.hpp"

// The generated classes first, then the bridges' functions on them.
int bind_extension_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_extension_register_module(S); },
                          [](lua_State* S) { bind_extension_extras(S); }});
}
