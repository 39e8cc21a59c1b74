// Lua binding of CheckCSLoaderState: one static function. Allowed
// dependencies: the class, the shared binding helpers.
#include "lua_CheckCSLoaderState.h"

#include <typeinfo>

#include "CheckCSLoaderState.h"
#include "lua_binding_support.h"

namespace {

// Lets scripts ask CheckCSLoaderState::isCreatingProjectNode and get its answer as a boolean. The
// register function opens the global table and installs the class from a one-row function table;
// the call itself needs no object, only a matching argument count.
constexpr const char* kCheckClass = "CheckCSLoaderState";

int lua_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState_isCreatingProjectNode(lua_State* L)
{
    // Slot 1 holds the class table in a colon call and is not counted:
    // CheckCSLoaderState:isCreatingProjectNode() has top 1, so argc 0.
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "CheckCSLoaderState:isCreatingProjectNode",
                                     argc, 0);
    tolua_pushboolean(L, CheckCSLoaderState::isCreatingProjectNode());
    return 1;
}

const luaL_Reg kCheckFunctions[] = {
    {"isCreatingProjectNode", lua_autogenCheckCSLoaderStateLuaBindings_CheckCSLoaderState_isCreatingProjectNode},
    {nullptr, nullptr},
};

} // namespace

int lua_autogenCheckCSLoaderStateLuaBindings_register_module(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    bindings::register_guarded_class(L, kCheckClass, kCheckClass, "", typeid(CheckCSLoaderState).name(), kCheckFunctions, nullptr);
    tolua_endmodule(L);
    return 1;
}
