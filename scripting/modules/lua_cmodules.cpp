// The preload table of the native Lua modules and the filing of the socket
// library's Lua modules in package.preload.
#include "lua_cmodules.h"

#include "socket_scripts.h"

const luaL_Reg lua_c_module_preload_table[] = {
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"cjson", luaopen_cjson},
    {"lfs", luaopen_lfs},
    {"hook", luaopen_hook},
    {nullptr, nullptr},
};

namespace {

// preload loader of one embedded module; upvalue 1: its row as light userdata.
// Runs the chunk with the module name as its argument, like a file loader.
int loadSocketScript(lua_State* L)
{
    auto* source = static_cast<const SocketScriptSource*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (luaL_loadbuffer(L, source->bytes, source->size, source->chunkName) != 0)
        return lua_error(L);
    lua_pushstring(L, source->module);
    lua_call(L, 1, 1);
    return 1;
}

// Pushes package.preload (raises Lua's indexing error when package is missing).
void pushPreloadTable(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_remove(L, -2);
}

} // namespace

void preload_socket_scripts(lua_State* L)
{
    pushPreloadTable(L);
    for (const SocketScriptSource* s = socket_script_sources; s->module; ++s) {
        lua_pushlightuserdata(L, const_cast<SocketScriptSource*>(s));
        lua_pushcclosure(L, loadSocketScript, 1);
        lua_setfield(L, -2, s->module);
    }
    lua_pop(L, 1);
}

void preloadLuaCModules(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg* row = lua_c_module_preload_table; row->func; ++row) {
        lua_pushcfunction(L, row->func);
        lua_setfield(L, -2, row->name);
    }
    lua_pop(L, 2);
    preload_socket_scripts(L);
}
