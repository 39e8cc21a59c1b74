// cc.PhysicsSprite3D.create, cc.Physics3DRigidBody.create,
// cc.Physics3DComponent.create, cc.Physics3DWorld:rayCast,
// cc.Physics3DShape.createMesh / createHeightfield / createCompoundShape and
// cc.Physics3DObject:setCollisionCallback, with the record forms they use.
#include "lua_cc_physics3d_manual.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LuaArrayConversions.h"
#include "LuaEngine.h"
#include "LuaObjectConversions.h"
#include "LuaScalarConversions.h"
#include "LuaStack.h"
#include "LuaStructConversions.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "physics3d/Physics3DComponent.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/PhysicsSprite3D.h"
#include "tolua_refid.h"

using cc::Mat4;
using cc::Quaternion;
using cc::Vec3;

namespace {

// A stack index that stays valid as values are pushed.
int absolute(lua_State* L, int index) { return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1; }

// Vec3 of field `key` of the table at `index`; zero when it is no table.
Vec3 vec3_field(lua_State* L, int index, const char* key)
{
    // May run a metamethod of the table, so a field can also come from an __index.
    lua_getfield(L, index, key);
    Vec3 value;
    // The result of the read is ignored; a field of another type, such as a number, is skipped and
    // the default Vec3 of zeros is returned.
    if (lua_istable(L, -1))
        read_lua_vec3(L, lua_gettop(L), &value);
    lua_pop(L, 1);
    return value;
}

// The target table must be at the top. Once the vector is pushed the table is at -2, and
// lua_setfield pops the vector again.
void set_vec3_field(lua_State* L, const char* key, const Vec3& value)
{
    push_lua_vec3(L, value);
    lua_setfield(L, -2, key);
}

// The fields of a hit result, read and pushed under the same names.
const char* const kHitPosition = "hitPosition";
// The names are shared by read_ray_hit_result and push_ray_hit_result, so a table returned by one
// rayCast can be passed to the next.
const char* const kHitNormal = "hitNormal";
const char* const kHitObj = "hitObj";

} // namespace

// Fails only when there is no table to read. Missing or unusable fields take defaults instead:
// mass 0, zero inertia, no shape and the identity transform. The function name is accepted but not
// used.
bool read_rigid_body_des(lua_State* L, int index, cc::Physics3DRigidBodyDes* out, const char* /*functionName*/)
{
    if (!L || !out || !lua_istable(L, index))
        return false;
    // The fields pushed below would shift a relative index: with four values on the stack, -1
    // becomes 4 and stays right after the next push.
    index = absolute(L, index);
    bindings::StackCheck check(L, 0);
    lua_getfield(L, index, "mass");
    // lua_isnumber also accepts numeric strings, so "2.5" gives a mass of 2.5.
    out->mass = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    out->localInertia = vec3_field(L, index, "localInertia");
    lua_getfield(L, index, "shape");
    cc::Physics3DShape* shape = nullptr;
    // A value that is no shape gives a null shape and does not make the whole read fail.
    out->shape = read_lua_object(L, lua_gettop(L), "cc.Physics3DShape", &shape) ? shape : nullptr;
    lua_pop(L, 1);
    lua_getfield(L, index, "originalTransform");
    if (!lua_istable(L, -1))
        out->originalTransform = Mat4::IDENTITY;
    else
        read_lua_mat4(L, lua_gettop(L), &out->originalTransform);  // another length keeps the value
    lua_pop(L, 1);
    lua_getfield(L, index, "disableSleep");
    // Follows Lua truth: nil and false give false, but the number 0 gives true.
    out->disableSleep = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return true;
}

// Returns true on every path. Without a table, out is left as it was, so callers should pass a
// result that already holds usable values.
bool read_ray_hit_result(lua_State* L, int index, cc::Physics3DWorld::HitResult* out)
{
    if (!L || !out || !lua_istable(L, index))
        return true;
    index = absolute(L, index);
    bindings::StackCheck check(L, 0);
    out->hitPosition = vec3_field(L, index, kHitPosition);
    out->hitNormal = vec3_field(L, index, kHitNormal);
    lua_getfield(L, index, kHitObj);
    cc::Physics3DObject* object = nullptr;
    // Falls back to null, as the shape does in read_rigid_body_des, so a table without the field
    // is accepted.
    out->hitObj = read_lua_object(L, lua_gettop(L), "cc.Physics3DObject", &object) ? object : nullptr;
    lua_pop(L, 1);
    return true;
}

// Leaves one new table on the stack with the three fields that read_ray_hit_result reads.
void push_ray_hit_result(lua_State* L, const cc::Physics3DWorld::HitResult& result)
{
    lua_newtable(L);
    set_vec3_field(L, kHitPosition, result.hitPosition);
    set_vec3_field(L, kHitNormal, result.hitNormal);
    push_lua_object(L, "cc.Physics3DObject", result.hitObj);
    lua_setfield(L, -2, kHitObj);
}

// Leaves one new table on the stack; push_collision_info relies on that when it stores the point
// with lua_rawseti.
void push_collision_point(lua_State* L, const cc::Physics3DObject::CollisionPoint& point)
{
    lua_newtable(L);
    set_vec3_field(L, "localPositionOnA", point.localPositionOnA);
    set_vec3_field(L, "worldPositionOnA", point.worldPositionOnA);
    set_vec3_field(L, "localPositionOnB", point.localPositionOnB);
    set_vec3_field(L, "worldPositionOnB", point.worldPositionOnB);
    set_vec3_field(L, "worldNormalOnB", point.worldNormalOnB);
}

// Builds the single argument of a collision callback: the two objects and, if there are any, the
// contact points. Exactly one table is left on the stack, on the early return too.
void push_collision_info(lua_State* L, const cc::Physics3DObject::CollisionInfo& info)
{
    lua_newtable(L);
    push_lua_object(L, "cc.Physics3DObject", info.objA);
    lua_setfield(L, -2, "objA");
    push_lua_object(L, "cc.Physics3DObject", info.objB);
    lua_setfield(L, -2, "objB");
    if (info.collisionPointList.empty())
        return;  // no list: the key stays nil
    // Sized in advance for the array part, as the number of points is known. Three points are
    // stored under keys 1 to 3.
    lua_createtable(L, static_cast<int>(info.collisionPointList.size()), 0);
    int key = 1;
    for (const auto& point : info.collisionPointList) {
        push_collision_point(L, point);
        // At this point the list is at -2, under the point table, and the info table is below
        // both. lua_rawseti pops the point, so the next round starts with the same layout.
        lua_rawseti(L, -2, key++);
    }
    lua_setfield(L, -2, "collisionPointList");
}

namespace {

// cc.PhysicsSprite3D:create(path, description [, translation [, rotation]])
// -> sprite or nil. The rotation defaults to the identity.
int lua_cc_physics3d_PhysicsSprite3D_create(lua_State* L)
{
    static const char* const kBinding = "lua_cc_physics3d_PhysicsSprite3D_create";
    const int argc = lua_gettop(L) - 1;
    if (argc < 2 || argc > 4)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.PhysicsSprite3D:create", argc, 2);
    std::string path;
    cc::Physics3DRigidBodyDes des;
    Vec3 translation;
    Quaternion rotation;
    // The reads are joined with &= and not &&, so all the given arguments are read even after one
    // has failed. Arguments are in slots 2 to 5, after the class table in slot 1.
    bool ok = read_lua_string(L, 2, &path, kBinding);
    ok &= read_rigid_body_des(L, 3, &des, kBinding);
    if (argc >= 3)
        ok &= read_lua_vec3(L, 4, &translation, kBinding);
    if (argc >= 4)
        ok &= read_lua_quaternion(L, 5, &rotation, kBinding);
    if (!ok)
        return bindings::invalid_arguments(L, kBinding);
    // The description is a local and is passed by address, so the pointer is good only for the
    // length of this call.
    push_lua_object(L, "cc.PhysicsSprite3D", cc::PhysicsSprite3D::create(path, &des, translation, rotation));
    return 1;
}

// cc.Physics3DRigidBody:create(description) -> body
int lua_cc_physics3d_Physics3DRigidBody_create(lua_State* L)
{
    static const char* const kBinding = "lua_cc_physics3d_Physics3DRigidBody_create";
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.Physics3DRigidBody:create", argc, 1);
    cc::Physics3DRigidBodyDes des;
    // Only an argument that is no table is refused here. An empty table passes and creates a body
    // from the defaults of read_rigid_body_des.
    if (!read_rigid_body_des(L, 2, &des, kBinding))
        return bindings::invalid_arguments(L, kBinding);
    push_lua_object(L, "cc.Physics3DRigidBody", cc::Physics3DRigidBody::create(&des));
    return 1;
}

// cc.Physics3DComponent:create([object [, translation [, rotation]]]) ->
// component. A failed read is a wrong count.
int lua_cc_physics3d_Physics3DComponent_create(lua_State* L)
{
    static const char* const kMessage = "cc.Physics3DComponent:create";
    const int argc = lua_gettop(L) - 1;
    // The form without arguments calls its own overload of create and so never passes a null
    // object with default transforms.
    if (argc == 0) {
        push_lua_object(L, "cc.Physics3DComponent", cc::Physics3DComponent::create());
        return 1;
    }
    cc::Physics3DObject* object = nullptr;
    Vec3 translation;
    Quaternion rotation;
    // The reads here stop at the first failure, unlike in the sprite's create. With more than
    // three arguments none of them runs, and the call goes straight to the wrong count.
    bool ok = argc <= 3 && read_lua_object(L, 2, "cc.Physics3DObject", &object, kMessage);
    if (ok && argc >= 2)
        ok = read_lua_vec3(L, 3, &translation, kMessage);
    if (ok && argc >= 3)
        ok = read_lua_quaternion(L, 4, &rotation, kMessage);
    if (!ok)
        return bindings::wrong_count(L, bindings::kWrongCountBare, kMessage, argc, 0);
    // Arguments that were not given keep their defaults: a zero translation and a default-built
    // rotation.
    push_lua_object(L, "cc.Physics3DComponent", cc::Physics3DComponent::create(object, translation, rotation));
    return 1;
}

// world:rayCast(start, end, hitResult) -> hit (boolean), hit result table
int lua_cc_physics3d_Physics3DWorld_rayCast(lua_State* L)
{
    static const char* const kBinding = "lua_cc_physics3d_Physics3DWorld_rayCast";
    auto* self = bindings::checked_self<cc::Physics3DWorld>(L, "cc.Physics3DWorld", "cc.Physics3DWorld:rayCast");
    const int argc = lua_gettop(L) - 1;
    // The third argument has to be present but may be nil: world:rayCast(a, b, nil) still counts
    // as three.
    if (argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Physics3DWorld:rayCast", argc, 3);
    Vec3 start;
    Vec3 end;
    bool ok = read_lua_vec3(L, 2, &start, kBinding);
    ok &= read_lua_vec3(L, 3, &end, kBinding);
    if (!ok)
        return bindings::invalid_arguments(L, kBinding);
    cc::Physics3DWorld::HitResult result;
    // The fields of the given table are the starting values of the result; its return value
    // carries no information, so it is ignored. The script's own table is only read.
    read_ray_hit_result(L, 4, &result);
    const bool hit = self->rayCast(start, end, &result);
    lua_pushboolean(L, hit);
    // Pushed after a miss as well, so scripts need to look at the boolean first. The table is new,
    // not the one passed in.
    push_ray_hit_result(L, result);
    return 2;
}

// cc.Physics3DShape:createMesh(vertices, triangleCount) -> shape or nil. A
// count that needs more vertices than the list holds is refused.
int lua_cc_physics3d_Physics3DShape_createMesh(lua_State* L)
{
    static const char* const kBinding = "lua_cc_physics3d_Physics3DShape_createMesh";
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.Physics3DShape:createMesh", argc, 2);
    std::vector<Vec3> vertices;
    int triangles = 0;
    bool ok = read_lua_vec3_vector(L, 2, &vertices, kBinding);
    ok &= read_lua_int32(L, 3, &triangles, kBinding);
    // The product is formed in 64 bits, since 800000000 * 3 does not fit an int. With 7 vertices,
    // 2 triangles need 6 and pass, leaving one vertex unused, while 3 need 9 and are refused.
    // Negative counts need their own test, as their product would always be small enough.
    if (!ok || triangles < 0 || static_cast<int64_t>(triangles) * 3 > static_cast<int64_t>(vertices.size()))
        return bindings::invalid_arguments(L, kBinding);
    push_lua_object(L, "cc.Physics3DShape",
                    cc::Physics3DShape::createMesh(vertices.empty() ? nullptr : vertices.data(), triangles));
    return 1;
}

// cc.Physics3DShape:createHeightfield(width, length, heights, scale,
// minHeight, maxHeight, useFloatData, flipQuadEdges [, diamond]) -> shape or
// nil. The heights must cover width x length.
int lua_cc_physics3d_Physics3DShape_createHeightfield(lua_State* L)
{
    static const char* const kBinding = "lua_cc_physics3d_Physics3DShape_createHeightfield";
    const int argc = lua_gettop(L) - 1;
    if (argc != 8 && argc != 9)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.Physics3DShape:createHeightfield", argc, 8);
    int width = 0;
    int length = 0;
    std::vector<float> heights;
    // The numbers are read as double and narrowed to float only at the call below.
    double scale = 0;
    double minHeight = 0;
    double maxHeight = 0;
    bool useFloatData = false;
    bool flipQuadEdges = false;
    bool diamond = false;
    bool ok = read_lua_int32(L, 2, &width, kBinding);
    ok &= read_lua_int32(L, 3, &length, kBinding);
    ok &= read_lua_float_vector(L, 4, &heights, kBinding);
    ok &= read_lua_number(L, 5, &scale, kBinding);
    ok &= read_lua_number(L, 6, &minHeight, kBinding);
    ok &= read_lua_number(L, 7, &maxHeight, kBinding);
    ok &= read_lua_bool(L, 8, &useFloatData, kBinding);
    ok &= read_lua_bool(L, 9, &flipQuadEdges, kBinding);
    // Slot 10 is read only if it was given; with eight arguments diamond stays false.
    if (argc == 9)
        ok &= read_lua_bool(L, 10, &diamond, kBinding);
    // The signs are tested first because two negative sizes give a positive product: -2 and -3
    // would pass as 6. A field of 4 by 3 needs 12 heights; 11 are refused, while more than 12 are
    // accepted. The product is 64-bit, so large sizes cannot wrap round.
    if (!ok || width < 0 || length < 0 ||
        static_cast<int64_t>(width) * static_cast<int64_t>(length) > static_cast<int64_t>(heights.size()))
        return bindings::invalid_arguments(L, kBinding);
    push_lua_object(L, "cc.Physics3DShape",
                    cc::Physics3DShape::createHeightfield(
                        width, length, heights.empty() ? nullptr : heights.data(), static_cast<float>(scale),
                        static_cast<float>(minHeight), static_cast<float>(maxHeight), useFloatData, flipQuadEdges,
                        diamond));
    return 1;
}

// cc.Physics3DShape:createCompoundShape({{shape, matrix}, ...}) -> shape.
// An entry whose shape or matrix does not read is left out.
int lua_cc_physics3d_Physics3DShape_createCompoundShape(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.Physics3DShape:createCompoundShape", argc, 1);
    std::vector<std::pair<cc::Physics3DShape*, Mat4>> shapes;
    // An argument that is no table is not an error here: the list stays empty and the factory is
    // called with no shapes.
    if (lua_istable(L, 2)) {
        const int count = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, 2, i);
            if (lua_istable(L, -1)) {
                // Fixed positions for this round. In a normal call the list is in slot 2, the
                // entry in 3, its shape in 4 and its matrix in 5.
                const int entry = lua_gettop(L);
                lua_rawgeti(L, entry, 1);
                // Runs while the shape element is at the top, before it is read as an object; it
                // is also given the list's slot and the entry's number.
                refid_check_freed_element(L, entry + 1, 2, i);
                lua_rawgeti(L, entry, 2);
                cc::Physics3DShape* shape = nullptr;
                Mat4 matrix;
                // Both parts must read before the pair is added, so a shape never gets in with a
                // default matrix. Of three entries whose second has no matrix, the first and third
                // are kept in order.
                if (read_lua_object(L, entry + 1, "cc.Physics3DShape", &shape) && shape &&
                    read_lua_mat4(L, entry + 2, &matrix))
                    shapes.emplace_back(shape, matrix);
                // The shape and matrix come off here and the entry below, so the stack returns to
                // the same height each round and a long list does not make it grow.
                lua_pop(L, 2);
            }
            lua_pop(L, 1);
        }
    }
    push_lua_object(L, "cc.Physics3DShape", cc::Physics3DShape::createCompoundShape(shapes));
    return 1;
}

// object:setCollisionCallback(function) -> nothing. The function receives one
// collision information table per contact pair after each step; a value that
// is no function clears the callback.
int lua_cc_physics3d_Physics3DObject_setCollisionCallback(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Physics3DObject>(L, "cc.Physics3DObject",
                                                             "cc.Physics3DObject:setCollisionCallback");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Physics3DObject:setCollisionCallback",
                                     argc, 1);
    // Yields 0 for a value that is no function, which the next test takes as the request to clear.
    const int handler = refid_ref_function(L, 2);
    if (!handler) {
        self->setCollisionCallback(nullptr);
        return 0;
    }
    // Captures the handler number but not L, which belongs to this call only; the callback fetches
    // the engine's Lua state when it fires.
    self->setCollisionCallback([handler](const cc::Physics3DObject::CollisionInfo& info) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        // The table is pushed on the state of the same LuaStack that then calls the handler, so it
        // is found as the one argument.
        push_collision_info(stack->getLuaState(), info);
        stack->callHandler(handler, 1);
    });
    // Files the handler under this object, which is the only link between the two outside the
    // callback itself. The clearing path above returns before this.
    ScriptHandlerMgr::getInstance()->registerCustomHandler(self, handler);
    return 0;
}

// Wraps a single function in the null-terminated list that bind_class_extras takes; without the
// closing pair the end of the list could not be found.
void add(lua_State* L, const char* type, const char* name, lua_CFunction function)
{
    const luaL_Reg functions[] = {{name, function}, {nullptr, nullptr}};
    bind_class_extras(L, type, functions);
}

} // namespace

int bind_physics3d_extras(lua_State* L)
{
    if (!L)
        return 0;
    // Declared before the first add, so that it covers the whole registration; the expected net
    // change of the stack is 0.
    bindings::StackCheck check(L, 0);
    add(L, "cc.PhysicsSprite3D", "create", lua_cc_physics3d_PhysicsSprite3D_create);
    add(L, "cc.Physics3DRigidBody", "create", lua_cc_physics3d_Physics3DRigidBody_create);
    add(L, "cc.Physics3DComponent", "create", lua_cc_physics3d_Physics3DComponent_create);
    add(L, "cc.Physics3DWorld", "rayCast", lua_cc_physics3d_Physics3DWorld_rayCast);
    // Several functions of one class are added by separate calls, since add carries one function
    // at a time.
    add(L, "cc.Physics3DShape", "createMesh", lua_cc_physics3d_Physics3DShape_createMesh);
    add(L, "cc.Physics3DShape", "createHeightfield", lua_cc_physics3d_Physics3DShape_createHeightfield);
    add(L, "cc.Physics3DShape", "createCompoundShape", lua_cc_physics3d_Physics3DShape_createCompoundShape);
    add(L, "cc.Physics3DObject", "setCollisionCallback", lua_cc_physics3d_Physics3DObject_setCollisionCallback);
    return 1;
}
