// The game-module list and the program's start-up lists.
#include "GameModules.h"

#include <lua.hpp>

#include "ScriptRegistrations.h"
#include "lua_Dorvane.h"
#include "lua_dragonbones_auto.hpp"
#include "lua_HandlerPlatform.h"
#include "mytolua_bindings/lua_BorderImage.h"
#include "mytolua_bindings/lua_CheckCSLoaderState.h"
#include "mytolua_bindings/lua_ManagerDownload.h"
#include "mytolua_bindings/lua_MyLua.h"
#include "mytolua_bindings/lua_QelNetData.h"

namespace {

// Module db registers into the table on top of the stack: the globals.
int registerDragonBones(lua_State* L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_dragonbones_register_module(L);
    lua_pop(L, 1);
    return 0;
}

} // namespace

// In registration order. The full order is: lua_QelNetData_register_module,
// lua_dragonbones_register_module,
// lua_autogenCheckCSLoaderStateLuaBindings_register_module,
// lua_ManagerDownload_register_module, lua_lua_HanderPlatform_auto_register_module,
// lua_MyLua_register_module, lua_BorderImage_register, lua_Dorvane_register_module;
// each entry joins the list when its module is built.
const LuaRegistration kGameModules[] = {
    {"QelNetData", lua_QelNetData_register_module},
    {"DragonBones", registerDragonBones},
    {"CheckCSLoaderState", lua_autogenCheckCSLoaderStateLuaBindings_register_module},
    {"ManagerDownload", lua_ManagerDownload_register_module},
    {"HandlerPlatform", lua_lua_HanderPlatform_auto_register_module},
    {"MyLua", lua_MyLua_register_module},
    {"BorderImage", lua_BorderImage_register},
    {"Dorvane", lua_Dorvane_register_module},
    {nullptr, nullptr},
};

int registerGameModules(lua_State* L)
{
    run_registrations(kGameModules, L);
    return 0;
}

const StartRegistrations& programRegistrations()
{
    static const StartRegistrations lists = {kStackRegistrations, kModuleOpeners, kGameModules};
    return lists;
}
