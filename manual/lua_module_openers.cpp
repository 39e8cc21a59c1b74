// The eleven module openers. Each lists the registrations of its module in
// their fixed order: the generated part first, then the hand-written part,
// so a hand-written function replaces a generated one of the same name.
// A module's registrations join its list when they are built; until then the
// opener checks "_G" and registers nothing.
#include "lua_module_openers.h"

#include "lua_binding_support.h"
#include "lua_cmodules.h"
#include "3d/lua_cc_3d_manual.h"
#include "audioengine/lua_ccexp_audio_extras.h"
#include "lua_cc_3d_auto.hpp"
#include "lua_cc_audioengine_auto.hpp"
#include "lua_cc_physics3d_auto.hpp"
#include "lua_cc_navmesh_auto.hpp"
#include "lua_cc_simpleaudio_auto.hpp"
#include "lua_cc_extension_auto.hpp"
#include "extension/lua_cc_extension_manual.h"
#include "lua_ccui_auto.hpp"
#include "lua_ccexp_webview_auto.hpp"
#include "lua_cc_csloader_auto.hpp"
#include "lua_cc_ccb_auto.hpp"
#include "ccb/lua_cc_ccb_manual.h"
#include "studio/lua_cc_csloader_manual.h"
#include "lua_cc_studio_auto.hpp"
#include "lua_cc_spine_auto.hpp"
#include "spine/lua_cc_spine_manual.h"
#include "navmesh/lua_cc_navmesh_manual.h"
#include "network/lua_network_manual.h"
#include "studio/lua_studio_manual.h"
#include "ui/lua_ui_manual.h"
#include "ui/lua_ui_webview.h"
#include "physics3d/lua_cc_physics3d_manual.h"

#include <lua.hpp>

#include <initializer_list>

namespace {

using Step = void (*)(lua_State*);

// Pushes the global "_G"; only when it is a table runs the steps in order;
// pops it. Leaves the stack as it found it.
int openModule(lua_State* L, std::initializer_list<Step> steps)
{
    bindings::StackCheck check(L, 0);
    lua_getfield(L, LUA_GLOBALSINDEX, "_G");
    if (lua_istable(L, -1))
        for (Step step : steps)
            step(L);
    lua_pop(L, 1);
    return 1;
}

} // namespace

int bind_simple_audio_module(lua_State* L)
{
    return openModule(L, {[](lua_State* L) { lua_cc_simpleaudio_register_module(L); }});
}

// The preload table first, so that every later script can require its
// modules; then cc.WebSocket, its handler methods and cc.XMLHttpRequest.
int bind_network_module(lua_State* L)
{
    return openModule(L, {preloadLuaCModules, [](lua_State* S) { bind_websocket_class(S); },
                          [](lua_State* S) { bind_websocket_handlers(S); },
                          [](lua_State* S) { bind_xml_http_request_class(S); }});
}

int bind_ccb_module(lua_State* L) { return openModule(L, {[](lua_State* S) { lua_cc_ccb_register_module(S); }, [](lua_State* S) { bind_ccb_extras(S); }}); }

// Module ccs, the loader's entry in module cc, the studio extras, the
// loader's hand-written functions, then ccs.CustomGUIReader.
int bind_studio_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_studio_register_module(S); },
                          [](lua_State* S) { lua_cc_csloader_register_module(S); },
                          [](lua_State* S) { bind_studio_extras(S); },
                          [](lua_State* S) { lua_cc_csloader_CSLoader_extend(S); },
                          [](lua_State* S) { bind_custom_gui_reader_class(S); }});
}

// Module ccui, its extras, ccexp.WebView, then the focus listener's functions.
int bind_ui_module(lua_State* L)
{
    return openModule(L, {[](lua_State* L) { lua_cc_ui_register_module(L); }, [](lua_State* L) { bind_ui_extras(L); },
                          [](lua_State* L) { bind_webview_classes(L); }, [](lua_State* L) { bind_webview_extras(L); },
                          [](lua_State* L) { bind_focus_listener_extras(L); }});
}

// The generated classes first, then the bridges' functions on them.
int bind_extension_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_extension_register_module(S); },
                          [](lua_State* S) { bind_extension_extras(S); }});
}

int bind_spine_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_spine_register_module(S); },
                          [](lua_State* S) { bind_skeleton_animation_extras(S); }});
}

int bind_3d_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_3d_register_module(S); }, bind_sprite3d_extras,
                          bind_terrain_extras, bind_bundle3d_extras, bind_3d_value_classes});
}

int bind_experimental_audio_module(lua_State* L)
{
    return openModule(L, {[](lua_State* L) { lua_cc_audioengine_register_module(L); }, bind_audio_engine_extras});
}

int bind_physics3d_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_physics3d_register_module(S); },
                          [](lua_State* S) { bind_physics3d_extras(S); }});
}

int bind_navmesh_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_navmesh_register_module(S); }, bind_navmesh_agent_extras});
}
