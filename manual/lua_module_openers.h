// The module openers: each opens one binding module that LuaStack::init does
// not, first the generated registration of its classes, then the hand-written
// part that extends them. The program lists them in this order
// (ScriptRegistrations.h) and register_script_modules calls them.
//
// Every opener takes the Lua state, returns 1 and leaves the stack as it found
// it; it registers nothing when the global "_G" is not a table.
#pragma once

struct lua_State;

int bind_simple_audio_module(lua_State* L);
int bind_network_module(lua_State* L);
int bind_ccb_module(lua_State* L);
int bind_studio_module(lua_State* L);
int bind_ui_module(lua_State* L);
int bind_extension_module(lua_State* L);
int bind_spine_module(lua_State* L);
int bind_3d_module(lua_State* L);
int bind_experimental_audio_module(lua_State* L);
int bind_physics3d_module(lua_State* L);
int bind_navmesh_module(lua_State* L);
