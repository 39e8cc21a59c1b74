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

// Gives scripts access to a scene's navigation mesh and its debug camera. The bindings fetch their
// receiver through scene_self, which passes on the full method name for the error message. Both
// setters are instances of set_member, which checks the count, reads the object, calls the given
// cc::Scene member and returns the scene for chaining. The extend function at the end registers
// the three bindings on cc.Scene.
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

// scene:<setter>(object of `type` or nil) -> scene
template <class T>
int set_member(lua_State* L, const char* name, const char* type, const char* binding, void (cc::Scene::*setter)(T*))
{
    cc::Scene* self = scene_self(L, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 1);
    T* object = nullptr;
    // The setter runs only after a successful read, so an argument of the wrong type is reported
    // and leaves the scene as it was.
    if (!read_lua_object<T>(L, 2, type, &object))
        return bindings::invalid_arguments(L, binding);
    (self->*setter)(object);
    lua_settop(L, 1);
    return 1;
}

int lua_cc_Scene_setNavMesh(lua_State* L)
{
    return set_member<cc::NavMesh>(L, "cc.Scene:setNavMesh", "cc.NavMesh", "lua_cc_Scene_setNavMesh",
                                   &cc::Scene::setNavMesh);
}

int lua_cc_Scene_setNavMeshDebugCamera(lua_State* L)
{
    return set_member<cc::Camera>(L, "cc.Scene:setNavMeshDebugCamera", "cc.Camera",
                                  "lua_cc_Scene_setNavMeshDebugCamera", &cc::Scene::setNavMeshDebugCamera);
}

} // namespace

void lua_cc_Scene_navmesh_extend(lua_State* L)
{
    // This table is local and ends with the call, so it suits bind_class_extras only as long as
    // that function does not keep the pointer.
    const luaL_Reg functions[] = {{"setNavMeshDebugCamera", lua_cc_Scene_setNavMeshDebugCamera},
                                  {"setNavMesh", lua_cc_Scene_setNavMesh},
                                  {"getNavMesh", lua_cc_Scene_getNavMesh},
                                  {nullptr, nullptr}};
    bind_class_extras(L, "cc.Scene", functions);
}
