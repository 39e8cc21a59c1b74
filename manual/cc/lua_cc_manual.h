// The hand-written part of module cc: extend functions that add methods to
// the class tables the generated registration declared, or replace generated
// ones of the same name.
#pragma once

struct lua_State;

// Runs the extend functions in their fixed order; 0, and nothing for a null
// state.
int lua_cc_manual_register_module(lua_State* L);

void lua_cc_Node_extend(lua_State* L);
void lua_cc_Layer_extend(lua_State* L);
void lua_cc_MenuItem_extend(lua_State* L);
void lua_cc_Scheduler_extend(lua_State* L);
void lua_cc_CallFunc_extend(lua_State* L);
void lua_cc_DrawNode_extend(lua_State* L);
void lua_cc_Sprite_extend(lua_State* L);
void lua_cc_UserDefault_extend(lua_State* L);
void lua_cc_SpriteBatchNode_extend(lua_State* L);
void lua_cc_EventListenerKeyboard_extend(lua_State* L);
void lua_cc_EventListenerTouchOneByOne_extend(lua_State* L);
void lua_cc_EventListenerTouchAllAtOnce_extend(lua_State* L);
void lua_cc_EventListenerMouse_extend(lua_State* L);
void lua_cc_EventListenerCustom_extend(lua_State* L);
void lua_cc_EventListenerAcceleration_extend(lua_State* L);
void lua_cc_MotionStreak_extend(lua_State* L);
void lua_cc_AtlasNode_extend(lua_State* L);
void lua_cc_Console_extend(lua_State* L);
void lua_cc_TextureCache_extend(lua_State* L);
void lua_cc_GLProgram_extend(lua_State* L);
void lua_cc_GLProgramState_extend(lua_State* L);
