// The Lua C modules that scripts reach through `require`: the preload table
// (LuaSocket's "socket.core" and "mime.core", "cjson", LuaFileSystem's "lfs",
// "hook"), the socket library's Lua modules, and "pack", which the start-up
// files itself.
#pragma once

#include <lua.hpp>

// Openers of Debian's LuaSocket and LuaFileSystem libraries.
extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_lfs(lua_State* L);
}

// Our own modules.
extern "C" {
int luaopen_pack(lua_State* L);        // adds string.pack, string.unpack; returns nothing
int luaopen_cjson(lua_State* L);       // returns the cjson module table
int luaopen_cjson_safe(lua_State* L);  // protected flavour: errors come back as nil, message
int luaopen_hook(lua_State* L);        // returns { new }
}

// {name, opener} rows ended by a row of two nulls.
extern const luaL_Reg lua_c_module_preload_table[];

// Files the rows of lua_c_module_preload_table in package.preload, then the
// socket library's Lua modules. Leaves the stack as it was.
void preloadLuaCModules(lua_State* L);

// Files the socket library's Lua modules ("socket", "socket.http", "ltn12",
// "mime", ...) in package.preload. Leaves the stack as it was.
void preload_socket_scripts(lua_State* L);
