#include "LuaPhysicsConversions.h"

#include <algorithm>

#include <tolua++.h>

#include "LuaArrayConversions.h"
#include "LuaNumberRules.h"
#include "LuaTableFields.h"

using namespace conversions;

bool read_lua_physics_material(lua_State* L, int index, cc::PhysicsMaterial* out, const char*)
{
    tolua_Error error;
    if (!L || !out || !tolua_istable(L, index, 0, &error))
        return false;
    out->density = lua_number_to_float(number_field(L, index, "density", 0));
    out->restitution = lua_number_to_float(number_field(L, index, "restitution", 0));
    out->friction = lua_number_to_float(number_field(L, index, "friction", 0));
    return true;
}

void push_lua_physics_material(lua_State* L, const cc::PhysicsMaterial& value)
{
    if (L)
        push_number_record(L, {{"density", value.density},
                               {"restitution", value.restitution},
                               {"friction", value.friction}});
}

void push_lua_physics_contact_data(lua_State* L, const cc::PhysicsContactData* data)
{
    if (!L || !data)
        return;
    lua_createtable(L, 0, 0);
    lua_pushstring(L, "points");
    push_lua_vec2_points(L, data->points, std::min(data->count, +cc::PhysicsContactData::POINT_MAX));
    lua_rawset(L, -3);
    lua_pushstring(L, "normal");
    push_lua_vec2(L, data->normal);
    lua_rawset(L, -3);
    set_number(L, "POINT_MAX", cc::PhysicsContactData::POINT_MAX);
}
