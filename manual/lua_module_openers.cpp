// What every module opener shares: the run of its steps (lua_module_openers.h).
// The openers themselves sit in their modules' folders, lua_<name>_module.cpp.
#include "lua_module_openers.h"

#include "lua_binding_support.h"

#include <lua.hpp>

int openModule(lua_State* L, std::initializer_list<ModuleStep> steps)
{
    bindings::StackCheck check(L, 0);
    lua_getfield(L, LUA_GLOBALSINDEX, "_G");
    if (lua_istable(L, -1))
        for (ModuleStep step : steps)
            step(L);
    lua_pop(L, 1);
    return 1;
}
