// The hand-written part of the 3D-physics module: the factories that take
// records (rigid-body description, hit result, shape and matrix pairs) and
// the collision callback, with the Lua forms of those records.
#pragma once

#include "physics3d/Physics3DObject.h"
#include "physics3d/Physics3DWorld.h"

struct lua_State;

// A description table into *out; false (nothing read) when the value is not
// a table. Absent or mistyped keys keep the description's defaults.
bool read_rigid_body_des(lua_State* L, int index, cc::Physics3DRigidBodyDes* out, const char* functionName = "");
// Pre-fills the hit result from a table; any other value leaves it as it is.
// Always true.
bool read_ray_hit_result(lua_State* L, int index, cc::Physics3DWorld::HitResult* out);
// Each pushes one new table.
void push_ray_hit_result(lua_State* L, const cc::Physics3DWorld::HitResult& result);
void push_collision_point(lua_State* L, const cc::Physics3DObject::CollisionPoint& point);
void push_collision_info(lua_State* L, const cc::Physics3DObject::CollisionInfo& info);

// Adds create (cc.PhysicsSprite3D, cc.Physics3DRigidBody,
// cc.Physics3DComponent), rayCast (cc.Physics3DWorld), createMesh,
// createHeightfield, createCompoundShape (cc.Physics3DShape) and
// setCollisionCallback (cc.Physics3DObject) to the declared classes. 1; 0 for
// a null state. Stack unchanged.
int bind_physics3d_extras(lua_State* L);
