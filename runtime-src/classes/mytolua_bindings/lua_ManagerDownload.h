// Lua classes EventManagerDownloadTask (base cc.EventCustom),
// EventListenerDownloadTask (base cc.EventListenerCustom) and ManagerDownload
// (no base) in the global table.
#pragma once

struct lua_State;

int lua_ManagerDownload_register_module(lua_State* L);
