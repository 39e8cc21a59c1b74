// Running the ordered registration lists (see LuaRegistrations.h).
#include "LuaRegistrations.h"

void run_registrations(const LuaRegistration* list, lua_State* L)
{
    for (; list && list->function; ++list)
        list->function(L);
}

int register_script_modules(lua_State* L, const LuaRegistration* openers)
{
    run_registrations(openers, L);
    return 1;
}
