// The scene's 3D-physics members of cc.Scene: its world and its debug camera.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "2d/Camera.h"
#include "2d/Scene.h"
#include "LuaObjectConversions.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "physics3d/Physics3DWorld.h"

namespace {

// scene:getPhysics3DWorld() -> cc.Physics3DWorld or nil
int lua_cc_Scene_getPhysics3DWorld(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Scene>(L, "cc.Scene", "cc.Scene:getPhysics3DWorld");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Scene:getPhysics3DWorld", argc, 0);
    push_lua_object(L, "cc.Physics3DWorld", self->getPhysics3DWorld());
    return 1;
}

// scene:setPhysics3DDebugCamera(camera) -> nothing. Only a cc.Camera reaches
// the scene; nil or any other value changes nothing.
int lua_cc_Scene_setPhysics3DDebugCamera(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Scene>(L, "cc.Scene", "cc.Scene:setPhysics3DDebugCamera");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Scene:setPhysics3DDebugCamera", argc, 1);
    cc::Camera* camera = nullptr;
    if (read_lua_object(L, 2, "cc.Camera", &camera) && camera)
        self->setPhysics3DDebugCamera(camera);
    return 0;
}

const luaL_Reg kScenePhysics3DExtras[] = {
    {"getPhysics3DWorld", lua_cc_Scene_getPhysics3DWorld},
    {"setPhysics3DDebugCamera", lua_cc_Scene_setPhysics3DDebugCamera},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_Scene_physics3d_extend(lua_State* L) { bind_class_extras(L, "cc.Scene", kScenePhysics3DExtras); }
