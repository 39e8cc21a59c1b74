// The opener of module "network" (the order of the modules: lua_module_openers.h).
#include "lua_module_openers.h"

#include "lua_cmodules.h"
#include "network/lua_network_manual.h"

// The preload table first, so that every later script can require its
// modules; then cc.WebSocket, its handler methods and cc.XMLHttpRequest.
int bind_network_module(lua_State* L)
{
    return openModule(L, {preloadLuaCModules, [](lua_State* S) { bind_websocket_class(S); },
                          [](lua_State* S) { bind_websocket_handlers(S); },
                          [](lua_State* S) { bind_xml_http_request_class(S); }});
}
