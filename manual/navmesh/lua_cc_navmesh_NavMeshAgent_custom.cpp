// cc.NavMeshAgent:create(parameters): the table is read with the record
// reader, after a check that each of its keys holds nothing or a number: a
// key of another type is refused instead of silently taking its default.
#include "lua_cc_navmesh_auto.hpp"

#include <tolua++.h>

#include "LuaObjectConversions.h"
#include "LuaRecordConversions.h"
#include "lua_binding_support.h"
#include "navmesh/NavMeshAgent.h"

namespace {

const char* const kParamKeys[] = {"radius",
                                  "height",
                                  "maxAcceleration",
                                  "maxSpeed",
                                  "collisionQueryRange",
                                  "pathOptimizationRange",
                                  "separationWeight",
                                  "updateFlags",
                                  "obstacleAvoidanceType",
                                  "queryFilterType"};

// Whether every parameter key of the table at `index` is nil or a number.
bool keys_are_numbers(lua_State* L, int index)
{
    for (const char* key : kParamKeys) {
        lua_pushstring(L, key);
        lua_gettable(L, index);
        const bool fits = lua_isnil(L, -1) || lua_isnumber(L, -1);
        lua_pop(L, 1);
        if (!fits)
            return false;
    }
    return true;
}

} // namespace

// cc.NavMeshAgent:create(parameters) -> cc.NavMeshAgent
int lua_cc_navmesh_NavMeshAgent_create(lua_State* L)
{
    const char* name = "cc.NavMeshAgent:create";
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, name, argc, 1);
    cc::NavMeshAgentParam param;
    if (!lua_istable(L, 2) || !keys_are_numbers(L, 2) || !read_lua_navmesh_agent_param(L, 2, &param, name))
        return bindings::invalid_arguments(L, "lua_cc_navmesh_NavMeshAgent_create");
    bindings::push_object<cc::NavMeshAgent>(L, "cc.NavMeshAgent", cc::NavMeshAgent::create(param));
    return 1;
}
