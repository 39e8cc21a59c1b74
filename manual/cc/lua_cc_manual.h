// The hand-written part of module cc: extend functions that add methods to
// the class tables the generated registration declared, or replace generated
// ones of the same name.
#pragma once

struct lua_State;

// Runs the extend functions in their fixed order; 0, and nothing for a null
// state.
int lua_cc_manual_register_module(lua_State* L);

void lua_cc_Scheduler_extend(lua_State* L);
void lua_cc_FileUtils_extend(lua_State* L);
void lua_cc_Application_extend(lua_State* L);
void lua_cc_GLView_extend(lua_State* L);
void lua_cc_UserDefault_extend(lua_State* L);
void lua_cc_Texture2D_extend(lua_State* L);
void lua_cc_Label_extend(lua_State* L);
void lua_cc_ActionCamera_extend(lua_State* L);
void lua_cc_GridAction_extend(lua_State* L);
// cc.Node's geometry forms (its share of the Node extend).
void lua_cc_Node_geometry_extend(lua_State* L);

// cc.utils and the global matrix functions; 0, and nothing for a null state.
int bind_cc_utils(lua_State* L);
int bind_math_helpers(lua_State* L);

