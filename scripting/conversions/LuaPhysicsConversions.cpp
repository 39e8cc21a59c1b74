/*
 * Converts physics materials in both directions, through one field list that serves reader and
 * writer alike, and contact data one way, from the engine to Lua.
 */
#include "LuaPhysicsConversions.h"

#include <algorithm>

#include <tolua++.h>

#include "LuaArrayConversions.h"
#include "LuaNumberRules.h"
#include "LuaTableFields.h"

using namespace conversions;

namespace {

const auto kPhysicsMaterial = fields(field<AsFloat, &cc::PhysicsMaterial::density>("density"),
                                     field<AsFloat, &cc::PhysicsMaterial::restitution>("restitution"),
                                     field<AsFloat, &cc::PhysicsMaterial::friction>("friction"));

} // namespace

bool read_lua_physics_material(lua_State* L, int index, cc::PhysicsMaterial* out, const char*)
{
    return read_record(L, index, out, kPhysicsMaterial);
}

void push_lua_physics_material(lua_State* L, const cc::PhysicsMaterial& value)
{
    push_record(L, value, kPhysicsMaterial);
}

void push_lua_physics_contact_data(lua_State* L, const cc::PhysicsContactData* data)
{
    // Nothing is pushed on this return, so a caller cannot count on one new stack value.
    if (!L || !data)
        return;
    lua_createtable(L, 0, 0);
    lua_pushstring(L, "points");
    // The unary plus passes POINT_MAX as a temporary, so std::min, which takes references, needs
    // no definition of the constant; a count of 6 gives 4 points.
    push_lua_vec2_points(L, data->points, std::min(data->count, +cc::PhysicsContactData::POINT_MAX));
    lua_rawset(L, -3);
    lua_pushstring(L, "normal");
    push_lua_vec2(L, data->normal);
    lua_rawset(L, -3);
    set_number(L, "POINT_MAX", cc::PhysicsContactData::POINT_MAX);
}
