// Lua binding of HandlerPlatform: one function, called with a colon on the class.
#include "lua_HandlerPlatform.h"

#include <typeinfo>

#include "HandlerPlatform.h"
#include "lua_binding_support.h"

namespace {

constexpr const char* kClass = "HandlerPlatform";

// Checks the count, then the type, and only then starts the install, so a rejected call does not
// reach HandlerPlatform. Called with a dot, as HandlerPlatform.InstallNewVersion("a"), the stack
// top is 1 and the count 0, which is refused.
int lua_lua_HanderPlatform_auto_HandlerPlatform_InstallNewVersion(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "HandlerPlatform:InstallNewVersion", argc, 1);
    std::string package;
    if (!read_lua_string(L, 2, &package, "lua_lua_HanderPlatform_auto_HandlerPlatform_InstallNewVersion"))
        return bindings::invalid_arguments(L, "lua_lua_HanderPlatform_auto_HandlerPlatform_InstallNewVersion");
    HandlerPlatform::InstallNewVersion(package);
    // Pushes the class table again as the result, so that calls can be chained.
    lua_pushvalue(L, 1);
    return 1;
}

// The row of nulls ends the list and must stay last.
const luaL_Reg kFunctions[] = {
    {"InstallNewVersion", lua_lua_HanderPlatform_auto_HandlerPlatform_InstallNewVersion},
    {nullptr, nullptr},
};

} // namespace

int lua_lua_HanderPlatform_auto_HandlerPlatform_register(lua_State* L)
{
    return bindings::register_guarded_class(L, kClass, kClass, "", typeid(HandlerPlatform).name(), kFunctions, nullptr);
}

int lua_lua_HanderPlatform_auto_register_module(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Runs while the global table is the open module, which is what places the class there;
    // beginmodule and endmodule must stay paired around it.
    lua_lua_HanderPlatform_auto_HandlerPlatform_register(L);
    tolua_endmodule(L);
    return 1;
}
