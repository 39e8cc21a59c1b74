// The hand-written part of module cc: extend functions that add methods to
// the class tables the generated registration declared, or replace generated
// ones of the same name.
#pragma once

struct lua_State;

// Runs the extend functions in their fixed order; 0, and nothing for a null
// state.
int lua_cc_manual_register_module(lua_State* L);

void lua_cc_Scheduler_extend(lua_State* L);
void lua_cc_DrawNode_extend(lua_State* L);
void lua_cc_Sprite_extend(lua_State* L);
void lua_cc_SpriteBatchNode_extend(lua_State* L);
void lua_cc_MotionStreak_extend(lua_State* L);
void lua_cc_AtlasNode_extend(lua_State* L);

// Bodies of the methods that the module's description marks custom; the
// generated registration names them.
int lua_cc_Director_initProjectionMatrixStack(lua_State* L);
int lua_cc_TextureCache_getCachedTextureMapMem(lua_State* L);
int lua_cc_TextureCache_initTexFormat(lua_State* L);
