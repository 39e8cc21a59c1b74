/*
 * Moves animation ranges, navigation-mesh agent settings and off-mesh link endpoints between Lua
 * tables and engine records. The animation range uses one field list for both directions. The
 * agent reader goes key by key instead: its fallbacks cover every value that is no number, and two
 * of them are computed from the radius it has just stored. Link endpoints are nested tables,
 * handed to the Vec3 reader and writer.
 */
#include "LuaRecordConversions.h"

#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"
#include "LuaStructConversions.h"
#include "LuaTableFields.h"

using namespace conversions;

namespace {

// The number under `key` when lua_isnumber holds, else the fallback.
double number_or(lua_State* L, int table, const char* key, double fallback)
{
    push_field(L, table, key);
    // Wider than number_field, which falls back on nil alone: true or a table also gives the
    // fallback here, while the string "2.5" counts as a number and gives 2.5.
    double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

// A missing key fails because nil is no table, but an empty table passes and reads as (0, 0, 0).
bool position_field(lua_State* L, int table, const char* key, cc::Vec3* out)
{
    push_field(L, table, key);
    // The reader pushes keys of its own, which would shift a relative -1, so it gets the absolute
    // index from lua_gettop.
    bool ok = read_lua_vec3(L, lua_gettop(L), out);
    lua_pop(L, 1);
    return ok;
}

// The name up to its first zero byte; the indices as integers, else 0.
const auto kAnimationInfo = fields(field<AsCText, &ccs::timeline::AnimationInfo::name>("name"),
                                   field<AsInt, &ccs::timeline::AnimationInfo::startIndex>("startIndex"),
                                   field<AsInt, &ccs::timeline::AnimationInfo::endIndex>("endIndex"));

} // namespace

// No rule in this list can fail, so false means a null argument or a value that is no table.
bool read_lua_animation_info(lua_State* L, int index, ccs::timeline::AnimationInfo* out, const char*)
{
    return read_record(L, index, out, kAnimationInfo);
}

void push_lua_animation_info(lua_State* L, const ccs::timeline::AnimationInfo& value)
{
    push_record(L, value, kAnimationInfo);
}

bool read_lua_navmesh_agent_param(lua_State* L, int index, cc::NavMeshAgentParam* out, const char*)
{
    // Past this check the result is always true, since every key has a fallback.
    if (!L || !out || !is_table(L, index))
        return false;
    auto floatOr = [&](const char* key, double fallback) { return lua_number_to_float(number_or(L, index, key, fallback)); };
    auto byteOr = [&](const char* key, double fallback) { return lua_number_to_byte(number_or(L, index, key, fallback)); };
    out->radius = floatOr("radius", 0.6f);
    out->height = floatOr("height", 2.0);
    out->maxAcceleration = floatOr("maxAcceleration", 8.0);
    out->maxSpeed = floatOr("maxSpeed", 3.5);
    // The radius must be stored before this line: with radius 0.5 and neither range given, this
    // one becomes 12 * 0.5 = 6 and the next 30 * 0.5 = 15.
    out->collisionQueryRange = floatOr("collisionQueryRange", 12.0 * out->radius);
    out->pathOptimizationRange = floatOr("pathOptimizationRange", 30.0 * out->radius);
    out->separationWeight = floatOr("separationWeight", 2.0);
    out->updateFlags = byteOr("updateFlags", 27);
    out->obstacleAvoidanceType = byteOr("obstacleAvoidanceType", 3);
    out->queryFilterType = byteOr("queryFilterType", 0);
    return true;
}

void push_lua_navmesh_agent_param(lua_State* L, const cc::NavMeshAgentParam& value)
{
    if (L)
        push_number_record(L, {{"radius", value.radius},
                               {"height", value.height},
                               {"maxAcceleration", value.maxAcceleration},
                               {"maxSpeed", value.maxSpeed},
                               {"collisionQueryRange", value.collisionQueryRange},
                               {"pathOptimizationRange", value.pathOptimizationRange},
                               {"separationWeight", value.separationWeight},
                               {"updateFlags", value.updateFlags},
                               {"obstacleAvoidanceType", value.obstacleAvoidanceType},
                               {"queryFilterType", value.queryFilterType}});
}

bool read_lua_off_mesh_link_data(lua_State* L, int index, cc::OffMeshLinkData* out)
{
    if (!L || !out || !is_table(L, index))
        return false;
    if (!position_field(L, index, "startPosition", &out->startPosition))
        return false;
    return position_field(L, index, "endPosition", &out->endPosition);
}

void push_lua_off_mesh_link_data(lua_State* L, const cc::OffMeshLinkData& value)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    lua_pushstring(L, "startPosition");
    // The new inner table lands above its key, which is the layout lua_rawset expects for the
    // outer table at -3.
    push_lua_vec3(L, value.startPosition);
    lua_rawset(L, -3);
    lua_pushstring(L, "endPosition");
    push_lua_vec3(L, value.endPosition);
    lua_rawset(L, -3);
}
