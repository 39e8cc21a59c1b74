// The Lua classes of the network module: cc.WebSocket with its handler
// methods and cc.XMLHttpRequest. The network module opener calls the three
// registrations in this order; each returns 1 (bind_websocket_handlers 0 for
// a null state).
#pragma once

struct lua_State;

int bind_websocket_class(lua_State* L);
int bind_websocket_handlers(lua_State* L);
int bind_xml_http_request_class(lua_State* L);
