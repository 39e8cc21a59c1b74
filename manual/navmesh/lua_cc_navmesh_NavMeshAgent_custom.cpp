// cc.NavMeshAgent, all that is written by hand: create(parameters), whose
// table is read with the record reader after a check that each of its keys
// holds nothing or a number (a key of another type is refused instead of
// silently taking its default); and move(destination [, function]), whose
// function is filed under a new custom handler kind of the agent (released
// with the agent) and called with (agent, seconds since the move started)
// every frame of the move.
#include "lua_cc_navmesh_auto.hpp"
#include "lua_cc_navmesh_manual.h"

#include <cmath>
#include <tolua++.h>

#include "LuaEngine.h"
#include "LuaObjectConversions.h"
#include "LuaRecordConversions.h"
#include "LuaStack.h"
#include "LuaStructConversions.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "navmesh/NavMeshAgent.h"
#include "tolua_refid.h"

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

namespace {

const char* const kAgentType = "cc.NavMeshAgent";
const char* const kMoveName = "cc.NavMeshAgent:move";

// agent:move(destination [, function]) -> agent
int lua_cc_navmesh_NavMeshAgent_move(lua_State* L)
{
    auto* agent = bindings::checked_self<cc::NavMeshAgent>(L, kAgentType, kMoveName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, kMoveName, argc, 1);
    const int handler = argc == 2 ? refid_ref_function(L, 3) : 0;
    cc::Vec3 destination;
    if (!read_lua_vec3(L, 2, &destination, kMoveName)) {
        // Nothing will call the function: its id goes at once.
        if (handler)
            LuaEngine::getInstance()->releaseHandler(handler);
        return bindings::invalid_arguments(L, "lua_cc_navmesh_NavMeshAgent_move");
    }
    // Detour's queries turn the point into grid cells: it must be finite.
    if (!std::isfinite(destination.x) || !std::isfinite(destination.y) || !std::isfinite(destination.z)) {
        if (handler)
            LuaEngine::getInstance()->releaseHandler(handler);
        return luaL_error(L, "the destination must be a finite vector");
    }
    if (argc == 1) {
        agent->move(destination, nullptr);
    } else {
        agent->move(destination, [handler](cc::NavMeshAgent* moved, float totalTimeAfterMove) {
            if (!handler)
                return;
            LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
            stack->pushObject(moved, kAgentType);
            stack->pushFloat(totalTimeAfterMove);
            stack->callHandler(handler, 2);
        });
        if (handler)
            ScriptHandlerMgr::getInstance()->registerCustomHandler(agent, handler);
    }
    lua_settop(L, 1);
    return 1;
}

} // namespace

void bind_navmesh_agent_extras(lua_State* L)
{
    const luaL_Reg functions[] = {{"move", lua_cc_navmesh_NavMeshAgent_move}, {nullptr, nullptr}};
    if (L)
        bind_class_extras(L, kAgentType, functions);
}
