// The hand-written part of the 3D module: extras of cc.Sprite3D, cc.Terrain
// and cc.Bundle3D, and the value classes cc.AABB, cc.OBB and cc.Ray.
#pragma once

struct lua_State;

void bind_sprite3d_extras(lua_State* L);
void bind_terrain_extras(lua_State* L);
void bind_bundle3d_extras(lua_State* L);
void bind_3d_value_classes(lua_State* L);
