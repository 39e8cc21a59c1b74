// Attaching hand-written functions to declared classes.
#include "lua_class_extras.h"

#include "lua_binding_support.h"

// Looks up the type name in the registry and, if a table is there, raw-sets each listed function
// into it.
bool bind_class_extras(lua_State* L, const char* luaTypeName, const luaL_Reg* functions)
{
    bindings::StackCheck check(L, 0);
    lua_pushstring(L, luaTypeName);
    lua_rawget(L, LUA_REGISTRYINDEX);              // metatable or nil
    const bool declared = lua_istable(L, -1);
    if (declared) {
        for (const luaL_Reg* f = functions; f->name; ++f) {
            lua_pushstring(L, f->name);
            bindings::push_guarded(L, f->func);
            // The name and function sit above the metatable, hence -3; the raw set pops both and
            // bypasses any __newindex.
            lua_rawset(L, -3);
        }
    }
    // Removes the one looked-up value, table or nil, so both outcomes balance.
    lua_pop(L, 1);
    return declared;
}
