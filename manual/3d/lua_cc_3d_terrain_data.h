// The terrain description table of cc.Terrain:create.
#pragma once

#include "3d/Terrain.h"

struct lua_State;

// Reads the table at `index` into `data`; absent keys (and a value that is
// no table) keep the defaults: chunk size 32 x 32, no maps, map height 2,
// map scale 0.1, no detail maps, skirt ratio 1. False for a null state or
// record and for more detail maps than a terrain holds.
bool read_terrain_data(lua_State* L, int index, cc::Terrain::TerrainData* data, const char* functionName);
