// 2D physics from Lua over frames (a physics scene run by the director) and
// the exact texts of the physics bindings, in the script engine's state.
#include <gtest/gtest.h>

#include <tolua++.h>

#include "2d/Scene.h"
#include "LuaBasicConversions.h"
#include "physics/PhysicsWorld.h"
#include "script_state.h"

namespace {

// physics_scene() -> a new scene with a physics world, and its world.
int physicsScene(lua_State* L)
{
    cc::Scene* scene = cc::Scene::createWithPhysics();
    push_lua_object<cc::Scene>(L, "cc.Scene", scene);
    push_lua_object<cc::PhysicsWorld>(L, "cc.PhysicsWorld", scene->getPhysicsWorld());
    return 2;
}

void addHelpers()
{
    lua_register(lua_harness::scriptState(), "physics_scene", physicsScene);
}

TEST(Physics, WorldOverFrames)
{
    addHelpers();
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "frames.lua"));
}

TEST(Physics, BindingTexts)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "texts.lua"));
}

} // namespace
