// The eleven module openers. Each lists the registrations of its module in
// their fixed order: the generated part first, then the hand-written part,
// so a hand-written function replaces a generated one of the same name.
// A module's registrations join its list when they are built; until then the
// opener checks "_G" and registers nothing.
#include "lua_module_openers.h"

#include "lua_binding_support.h"
#include "lua_cmodules.h"
#include "audioengine/lua_ccexp_audio_extras.h"
#include "lua_cc_audioengine_auto.hpp"
#include "lua_cc_simpleaudio_auto.hpp"
#include "lua_cc_extension_auto.hpp"
#include "extension/lua_cc_extension_manual.h"
#include "lua_ccui_auto.hpp"
#include "lua_cc_studio_auto.hpp"
#include "network/lua_network_manual.h"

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

int bind_ccb_module(lua_State* L) { return openModule(L, {}); }

int bind_studio_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_studio_register_module(S); }});
}

int bind_ui_module(lua_State* L)
{
    return openModule(L, {[](lua_State* L) { lua_cc_ui_register_module(L); }});
}

// The generated classes first, then the bridges' functions on them.
int bind_extension_module(lua_State* L)
{
    return openModule(L, {[](lua_State* S) { lua_cc_extension_register_module(S); },
                          [](lua_State* S) { bind_extension_extras(S); }});
}

int bind_spine_module(lua_State* L) { return openModule(L, {}); }

int bind_3d_module(lua_State* L) { return openModule(L, {}); }

int bind_experimental_audio_module(lua_State* L)
{
    return openModule(L, {[](lua_State* L) { lua_cc_audioengine_register_module(L); }, bind_audio_engine_extras});
}

int bind_physics3d_module(lua_State* L) { return openModule(L, {}); }

int bind_navmesh_module(lua_State* L) { return openModule(L, {}); }
