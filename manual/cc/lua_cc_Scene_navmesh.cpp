// The scene's navigation-mesh members: getNavMesh, setNavMesh and
// setNavMeshDebugCamera of cc.Scene.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "2d/Camera.h"
#include "2d/Scene.h"
#include "LuaObjectConversions.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "navmesh/NavMesh.h"

namespace {

cc::Scene* scene_self(lua_State* L, const char* message)
{
    return bindings::checked_self<cc::Scene>(L, "cc.Scene", message);
}

// scene:getNavMesh() -> cc.NavMesh or nil
int lua_cc_Scene_getNavMesh(lua_State* L)
{
    const char* name = "cc.Scene:getNavMesh";
    cc::Scene* self = scene_self(L, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 0);
    push_lua_object<cc::NavMesh>(L, "cc.NavMesh", self->getNavMesh());
    return 1;
}

// scene:setNavMesh(mesh or nil) -> scene
int lua_cc_Scene_setNavMesh(lua_State* L)
{
    const char* name = "cc.Scene:setNavMesh";
    cc::Scene* self = scene_self(L, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 1);
    cc::NavMesh* mesh = nullptr;
    if (!read_lua_object<cc::NavMesh>(L, 2, "cc.NavMesh", &mesh))
        return bindings::invalid_arguments(L, "lua_cc_Scene_setNavMesh");
    self->setNavMesh(mesh);
    lua_settop(L, 1);
    return 1;
}

// scene:setNavMeshDebugCamera(camera or nil) -> scene
int lua_cc_Scene_setNavMeshDebugCamera(lua_State* L)
{
    const char* name = "cc.Scene:setNavMeshDebugCamera";
    cc::Scene* self = scene_self(L, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 1);
    cc::Camera* camera = nullptr;
    if (!read_lua_object<cc::Camera>(L, 2, "cc.Camera", &camera))
        return bindings::invalid_arguments(L, "lua_cc_Scene_setNavMeshDebugCamera");
    self->setNavMeshDebugCamera(camera);
    lua_settop(L, 1);
    return 1;
}

} // namespace

void lua_cc_Scene_navmesh_extend(lua_State* L)
{
    const luaL_Reg functions[] = {{"setNavMeshDebugCamera", lua_cc_Scene_setNavMeshDebugCamera},
                                  {"setNavMesh", lua_cc_Scene_setNavMesh},
                                  {"getNavMesh", lua_cc_Scene_getNavMesh},
                                  {nullptr, nullptr}};
    bind_class_extras(L, "cc.Scene", functions);
}
