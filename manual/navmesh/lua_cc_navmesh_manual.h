// The hand-written part of the navigation-mesh module: cc.NavMeshAgent:move
// with its progress handler.
#pragma once

struct lua_State;

void bind_navmesh_agent_extras(lua_State* L);
