// The hand-written part of module cc: extend functions that add methods to
// the class tables the generated registration declared, or replace generated
// ones of the same name.
#pragma once

struct lua_State;

// Runs the extend functions in their fixed order; 0, and nothing for a null
// state.
int lua_cc_manual_register_module(lua_State* L);

void lua_cc_Node_extend(lua_State* L);
void lua_cc_Node_geometry_extend(lua_State* L);
void lua_cc_Scene_physics3d_extend(lua_State* L);
void lua_cc_Scene_navmesh_extend(lua_State* L);
void lua_cc_Layer_extend(lua_State* L);
void lua_cc_MenuItem_extend(lua_State* L);
void lua_cc_MenuItemImage_extend(lua_State* L);
void lua_cc_MenuItemLabel_extend(lua_State* L);
void lua_cc_MenuItemFont_extend(lua_State* L);
void lua_cc_MenuItemSprite_extend(lua_State* L);
void lua_cc_MenuItemToggle_extend(lua_State* L);
void lua_cc_Menu_extend(lua_State* L);
void lua_cc_Scheduler_extend(lua_State* L);
void lua_cc_Sequence_extend(lua_State* L);
void lua_cc_CallFunc_extend(lua_State* L);
void lua_cc_Spawn_extend(lua_State* L);
void lua_cc_CardinalSplineBy_extend(lua_State* L);
void lua_cc_CatmullRomBy_extend(lua_State* L);
void lua_cc_CatmullRomTo_extend(lua_State* L);
void lua_cc_BezierBy_extend(lua_State* L);
void lua_cc_BezierTo_extend(lua_State* L);
void lua_cc_DrawNode_extend(lua_State* L);
void lua_cc_Sprite_extend(lua_State* L);
void lua_cc_Sprite_polygon_extend(lua_State* L);
void lua_cc_LayerColor_extend(lua_State* L);
void lua_cc_LayerMultiplex_extend(lua_State* L);
void lua_cc_ParticleSystem_extend(lua_State* L);
void lua_cc_FileUtils_extend(lua_State* L);
void lua_cc_UserDefault_extend(lua_State* L);
void lua_cc_GLProgram_extend(lua_State* L);
void lua_cc_Texture2D_extend(lua_State* L);
void lua_cc_SpriteBatchNode_extend(lua_State* L);
void lua_cc_SpriteBatchNode_descendants_extend(lua_State* L);
void lua_cc_EventListenerKeyboard_extend(lua_State* L);
void lua_cc_EventListenerTouchOneByOne_extend(lua_State* L);
void lua_cc_EventListenerTouchAllAtOnce_extend(lua_State* L);
void lua_cc_EventListenerMouse_extend(lua_State* L);
void lua_cc_EventListenerCustom_extend(lua_State* L);
void lua_cc_EventListenerAcceleration_extend(lua_State* L);
void lua_cc_ActionCamera_extend(lua_State* L);
void lua_cc_GridAction_extend(lua_State* L);
void lua_cc_MotionStreak_extend(lua_State* L);
void lua_cc_AtlasNode_extend(lua_State* L);
void lua_cc_ParticleBatchNode_extend(lua_State* L);
void lua_cc_Label_extend(lua_State* L);
void lua_cc_TMXTiledMap_extend(lua_State* L);
void lua_cc_Console_extend(lua_State* L);
void lua_cc_GLProgramState_extend(lua_State* L);
void lua_cc_OrbitCamera_extend(lua_State* L);
void lua_cc_TMXLayer_extend(lua_State* L);
void lua_cc_Application_extend(lua_State* L);
void lua_cc_TextureCache_extend(lua_State* L);
void lua_cc_GLView_extend(lua_State* L);
void lua_cc_Camera_extend(lua_State* L);
void lua_cc_Properties_extend(lua_State* L);
void lua_cc_AutoPolygon_extend(lua_State* L);
void lua_cc_PolygonInfo_extend(lua_State* L);
// Shares of the Node, Sprite and SpriteBatchNode extends: node geometry
// forms, polygon sprites, the batch's descendants.

// cc.utils and the global matrix functions; 0, and nothing for a null state.
int bind_cc_utils(lua_State* L);
int bind_math_helpers(lua_State* L);
