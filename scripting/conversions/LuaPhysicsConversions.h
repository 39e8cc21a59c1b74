// Readers and writers of the 2D physics records: material, contact points
// and ray cast hits.
#pragma once

#include <type_traits>

#include <lua.hpp>

#include "LuaObjectConversions.h"
#include "LuaStructConversions.h"
#include "records/PhysicsRecords.h"

bool read_lua_physics_material(lua_State* L, int index, cc::PhysicsMaterial* out, const char* functionName = "");
void push_lua_physics_material(lua_State* L, const cc::PhysicsMaterial& value);

// {points = the contact's points (at most POINT_MAX), normal = {x, y},
// POINT_MAX = 4}; nothing for a null record.
void push_lua_physics_contact_data(lua_State* L, const cc::PhysicsContactData* data);

// {shape = the shape under its own class (default "cc.PhysicsShape"), or no
// key without one; start, ended, contact, normal = {x, y}; fraction}.
// A template only so that the shape class need be complete where it is used.
template <class Info, class = std::enable_if_t<std::is_same<Info, cc::PhysicsRayCastInfo>::value>>
void push_lua_physics_raycast_info(lua_State* L, const Info& info)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    lua_pushstring(L, "shape");
    push_lua_object(L, "cc.PhysicsShape", info.shape);
    lua_rawset(L, -3);
    const struct {
        const char* key;
        const cc::Vec2& point;
    } points[] = {{"start", info.start}, {"ended", info.end}, {"contact", info.contact}, {"normal", info.normal}};
    for (const auto& point : points) {
        lua_pushstring(L, point.key);
        push_lua_vec2(L, point.point);
        lua_rawset(L, -3);
    }
    lua_pushstring(L, "fraction");
    lua_pushnumber(L, info.fraction);
    lua_rawset(L, -3);
}
