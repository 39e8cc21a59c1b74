// cc.Scene:getPhysicsWorld: the world is no reference-counted object; it is
// pushed as a plain usertype of its own class, nil for a scene without one.
#include "lua_cc_auto.hpp"

#include <tolua++.h>

#include "2d/Scene.h"
#include "lua_binding_support.h"

// scene:getPhysicsWorld() -> cc.PhysicsWorld or nil
int lua_cc_Scene_getPhysicsWorld(lua_State* L)
{
    const char* name = "cc.Scene:getPhysicsWorld";
    auto* self = bindings::checked_self<cc::Scene>(L, "cc.Scene", name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 0);
    if (cc::PhysicsWorld* world = self->getPhysicsWorld())
        tolua_pushusertype(L, static_cast<void*>(world), "cc.PhysicsWorld");
    else
        lua_pushnil(L);
    return 1;
}
