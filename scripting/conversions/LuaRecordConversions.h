// Readers and writers of the timeline animation range and of the
// navigation-mesh agent records.
#pragma once

#include "records/AnimationInfo.h"
#include "records/NavMeshRecords.h"

struct lua_State;

// {name, startIndex, endIndex}; a name without a text form reads as "",
// an index that is no number as 0.
bool read_lua_animation_info(lua_State* L, int index, ccs::timeline::AnimationInfo* out,
                             const char* functionName = "");
void push_lua_animation_info(lua_State* L, const ccs::timeline::AnimationInfo& value);

// A key that is no number takes the agent's default; the two ranges default
// to 12 and 30 times the radius stored before them.
bool read_lua_navmesh_agent_param(lua_State* L, int index, cc::NavMeshAgentParam* out,
                                  const char* functionName = "");
void push_lua_navmesh_agent_param(lua_State* L, const cc::NavMeshAgentParam& value);

// {startPosition = {x, y, z}, endPosition = {x, y, z}}; false as soon as a
// position does not read, with the start written when it did.
bool read_lua_off_mesh_link_data(lua_State* L, int index, cc::OffMeshLinkData* out);
void push_lua_off_mesh_link_data(lua_State* L, const cc::OffMeshLinkData& value);
