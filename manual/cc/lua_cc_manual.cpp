// The ordered list of the module's extend functions.
#include "lua_cc_manual.h"

namespace {

using Extend = void (*)(lua_State*);

// In call order; the list holds the extends that are built. The full order:
// Node, Scene, Layer, MenuItem, MenuItemImage, MenuItemLabel, MenuItemFont,
// MenuItemSprite, MenuItemToggle, Menu, Scheduler, Sequence, CallFunc, Spawn,
// CardinalSplineBy, CatmullRomBy, CatmullRomTo, BezierBy, BezierTo, DrawNode,
// Sprite, LayerColor, LayerMultiplex, ParticleSystem, FileUtils, UserDefault,
// GLProgram, Texture2D, SpriteBatchNode, EventListenerKeyboard,
// EventListenerTouchOneByOne, EventListenerTouchAllAtOnce, EventListenerMouse,
// EventListenerCustom, EventListenerAcceleration, ActionCamera, GridAction,
// MotionStreak, AtlasNode, ParticleBatchNode, Label, TMXTiledMap, Console,
// GLProgramState, OrbitCamera, TMXLayer, Application, TextureCache, GLView,
// Camera, Properties, AutoPolygon, PolygonInfo.
const Extend kExtends[] = {
    lua_cc_Node_extend,
    lua_cc_Node_geometry_extend,
    lua_cc_Scene_physics3d_extend,
    lua_cc_Scene_navmesh_extend,
    lua_cc_Layer_extend,
    lua_cc_MenuItem_extend,
    lua_cc_MenuItemImage_extend,
    lua_cc_MenuItemLabel_extend,
    lua_cc_MenuItemFont_extend,
    lua_cc_MenuItemSprite_extend,
    lua_cc_MenuItemToggle_extend,
    lua_cc_Menu_extend,
    lua_cc_Scheduler_extend,
    lua_cc_Sequence_extend,
    lua_cc_CallFunc_extend,
    lua_cc_Spawn_extend,
    lua_cc_CardinalSplineBy_extend,
    lua_cc_CatmullRomBy_extend,
    lua_cc_CatmullRomTo_extend,
    lua_cc_BezierBy_extend,
    lua_cc_BezierTo_extend,
    lua_cc_DrawNode_extend,
    lua_cc_Sprite_extend,
    lua_cc_Sprite_polygon_extend,
    lua_cc_LayerColor_extend,
    lua_cc_LayerMultiplex_extend,
    lua_cc_ParticleSystem_extend,
    lua_cc_FileUtils_extend,
    lua_cc_UserDefault_extend,
    lua_cc_GLProgram_extend,
    lua_cc_Texture2D_extend,
    lua_cc_SpriteBatchNode_descendants_extend,
    lua_cc_SpriteBatchNode_extend,
    lua_cc_EventListenerKeyboard_extend,
    lua_cc_EventListenerTouchOneByOne_extend,
    lua_cc_EventListenerTouchAllAtOnce_extend,
    lua_cc_EventListenerMouse_extend,
    lua_cc_EventListenerCustom_extend,
    lua_cc_EventListenerAcceleration_extend,
    lua_cc_ActionCamera_extend,
    lua_cc_GridAction_extend,
    lua_cc_MotionStreak_extend,
    lua_cc_AtlasNode_extend,
    lua_cc_ParticleBatchNode_extend,
    lua_cc_Label_extend,
    lua_cc_TMXTiledMap_extend,
    lua_cc_Console_extend,
    lua_cc_GLProgramState_extend,
    lua_cc_OrbitCamera_extend,
    lua_cc_TMXLayer_extend,
    lua_cc_Application_extend,
    lua_cc_TextureCache_extend,
    lua_cc_GLView_extend,
    lua_cc_Camera_extend,
    lua_cc_Properties_extend,
    lua_cc_AutoPolygon_extend,
    lua_cc_PolygonInfo_extend,
};

} // namespace

int lua_cc_manual_register_module(lua_State* L)
{
    if (!L)
        return 0;
    for (Extend extend : kExtends)
        extend(L);
    return 0;
}
