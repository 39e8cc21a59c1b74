// Hand-written functions of cc.Sprite3D (setBlendFunc with two integers,
// getAABB, createAsync) and cc.Terrain (create from a description table,
// getHeight).
#include "lua_cc_3d_manual.h"
#include "lua_cc_3d_terrain_data.h"

#include <tolua++.h>

#include <typeinfo>
#include <vector>

#include "3d/Sprite3D.h"
#include "3d/Terrain.h"
#include "LuaEngine.h"
#include "LuaObjectConversions.h"
#include "LuaScalarConversions.h"
#include "LuaStack.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "lua_cc_3d_auto.hpp"
#include "lua_class_extras.h"
#include "math/AABB.h"
#include "tolua_refid.h"

// The generated binding of the other forms of Sprite3D:setBlendFunc.
int lua_cc_3d_Sprite3D_setBlendFunc(lua_State* L);

namespace {

using bindings::wrong_count;

// ---- cc.Sprite3D -----------------------------------------------------------

// sprite:setBlendFunc(src, dst) -> sprite; other forms go to the generated
// binding (a table {src, dst}).
int lua_cc_3d_Sprite3D_setBlendFunc_extra(lua_State* L)
{
    if (lua_gettop(L) != 3 || !bindings::is_self_of_type(L, "cc.Sprite3D"))
        return lua_cc_3d_Sprite3D_setBlendFunc(L);
    auto* self = bindings::checked_self<cc::Sprite3D>(L, "cc.Sprite3D", "cc.Sprite3D:setBlendFunc");
    int src = 0, dst = 0;
    if (!read_lua_int32(L, 2, &src) || !read_lua_int32(L, 3, &dst))
        return 0;
    self->setBlendFunc(cc::BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)});
    lua_settop(L, 1);
    return 1;
}

// sprite:getAABB() -> cc.AABB. The box is a copy that Lua owns: it stays
// valid however long a script keeps it, and changing it leaves the sprite.
int lua_cc_3d_Sprite3D_getAABB(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Sprite3D>(L, "cc.Sprite3D", "cc.Sprite3D:getAABB");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return wrong_count(L, bindings::kWrongCountInstance, "cc.Sprite3D:getAABB", argc, 0);
    const char* type = conversions::registered_lua_type(L, typeid(cc::AABB).name());
    tolua_pushusertype(L, new cc::AABB(self->getAABB()), type ? type : "cc.AABB");
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// cc.Sprite3D:createAsync(modelPath [, texturePath], function) -> the class
// table. The function gets the sprite (nil when the model does not read) in
// a later frame, once; its handler id is released after the call.
int lua_cc_3d_Sprite3D_createAsync(lua_State* L)
{
    const char* name = "cc.Sprite3D:createAsync";
    const int argc = lua_gettop(L) - 1;
    if ((argc != 2 && argc != 3) || !lua_isstring(L, 2) || (argc == 3 && !lua_isstring(L, 3)))
        return wrong_count(L, bindings::kWrongCountBare, name, argc, 3);
    std::string model, texture;
    read_lua_string(L, 2, &model);
    if (argc == 3)
        read_lua_string(L, 3, &texture);
    const int handler = refid_ref_function(L, argc + 1);
    cc::Sprite3D::createAsync(model, texture,
                              [handler](cc::Sprite3D* sprite, void*) {
                                  if (!handler)
                                      return;
                                  LuaEngine* engine = LuaEngine::getInstance();
                                  engine->getLuaStack()->pushObject(sprite, "cc.Sprite3D");
                                  engine->getLuaStack()->callHandler(handler, 1);
                                  engine->releaseHandler(handler);
                              },
                              nullptr);
    lua_settop(L, 1);
    return 1;
}

// ---- cc.Terrain ------------------------------------------------------------

// cc.Terrain:create(description [, crackFixedType]) -> cc.Terrain or nil
int lua_cc_3d_Terrain_create(lua_State* L)
{
    const char* name = "cc.Terrain:create";
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return wrong_count(L, bindings::kWrongCountStatic, name, argc, 1);
    cc::Terrain::TerrainData data;
    int fixedType = static_cast<int>(cc::Terrain::CrackFixedType::INCREASE_LOWER);
    if (!read_terrain_data(L, 2, &data, name) || (argc == 2 && !read_lua_int32(L, 3, &fixedType)))
        return bindings::invalid_arguments(L, "lua_cc_3d_Terrain_create");
    cc::Terrain* terrain = cc::Terrain::create(data, static_cast<cc::Terrain::CrackFixedType>(fixedType));
    bindings::push_object<cc::Terrain>(L, "cc.Terrain", terrain);
    return 1;
}

// terrain:getHeight(position) | (position, normal) | (x, z) -> height
// terrain:getHeight(x, z, normal) -> height, normal
int lua_cc_3d_Terrain_getHeight(lua_State* L)
{
    const char* name = "cc.Terrain:getHeight";
    auto* self = bindings::checked_self<cc::Terrain>(L, "cc.Terrain", name);
    const int argc = lua_gettop(L) - 1;
    cc::Vec2 position;
    double x = 0, z = 0;
    if (argc == 1 && read_lua_vec2(L, 2, &position)) {
        tolua_pushnumber(L, self->getHeight(position));
        return 1;
    }
    if (argc == 2) {
        // The normal destination is a cc.Vec3 object, of which only nil
        // reads: it is taken as absent.
        cc::Vec3* normal = nullptr;
        if (read_lua_vec2(L, 2, &position) && read_lua_object<cc::Vec3>(L, 3, "cc.Vec3", &normal)) {
            tolua_pushnumber(L, self->getHeight(position, normal));
            return 1;
        }
        if (read_lua_number(L, 2, &x) && read_lua_number(L, 3, &z)) {
            tolua_pushnumber(L, self->getHeight(static_cast<float>(x), static_cast<float>(z)));
            return 1;
        }
    }
    cc::Vec3 normal;
    if (argc == 3 && read_lua_number(L, 2, &x) && read_lua_number(L, 3, &z) && read_lua_vec3(L, 4, &normal)) {
        tolua_pushnumber(L, self->getHeight(static_cast<float>(x), static_cast<float>(z), &normal));
        push_lua_vec3(L, normal);
        return 2;
    }
    return wrong_count(L, bindings::kWrongCountInstance, name, argc, 2);
}

} // namespace

void bind_sprite3d_extras(lua_State* L)
{
    const luaL_Reg functions[] = {{"setBlendFunc", lua_cc_3d_Sprite3D_setBlendFunc_extra},
                                  {"getAABB", lua_cc_3d_Sprite3D_getAABB},
                                  {"createAsync", lua_cc_3d_Sprite3D_createAsync},
                                  {nullptr, nullptr}};
    if (L)
        bind_class_extras(L, "cc.Sprite3D", functions);
}

void bind_terrain_extras(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"create", lua_cc_3d_Terrain_create}, {"getHeight", lua_cc_3d_Terrain_getHeight}, {nullptr, nullptr}};
    if (L)
        bind_class_extras(L, "cc.Terrain", functions);
}
