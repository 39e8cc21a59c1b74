#include "GameModules.h"

#include <lua.hpp>

#include "mytolua_bindings/lua_BorderImage.h"
#include "mytolua_bindings/lua_CheckCSLoaderState.h"
#include "mytolua_bindings/lua_Dorvane.h"
#include "mytolua_bindings/lua_HandlerPlatform.h"
#include "mytolua_bindings/lua_ManagerDownload.h"
#include "mytolua_bindings/lua_MyLua.h"
#include "mytolua_bindings/lua_QelNetData.h"

namespace {

using Registration = int (*)(lua_State*);

// In registration order. The full order is: lua_QelNetData_register_module,
// lua_dragonbones_register_module,
// lua_autogenCheckCSLoaderStateLuaBindings_register_module,
// lua_ManagerDownload_register_module, lua_lua_HanderPlatform_auto_register_module,
// lua_MyLua_register_module, lua_BorderImage_register, lua_Dorvane_register_module;
// each entry joins the list when its module is built.
const Registration kGameModules[] = {
    lua_QelNetData_register_module,
    lua_autogenCheckCSLoaderStateLuaBindings_register_module,
    lua_ManagerDownload_register_module,
    lua_lua_HanderPlatform_auto_register_module,
    lua_MyLua_register_module,
    lua_BorderImage_register,
    lua_Dorvane_register_module,
};

} // namespace

int registerGameModules(lua_State* L)
{
    for (Registration registration : kGameModules)
        registration(L);
    return 0;
}
