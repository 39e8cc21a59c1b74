// cjson.decode on arbitrary text: a value or a Lua error, never a crash.
#include "lua_cmodules.h"

#include <cstddef>
#include <cstdint>

namespace {

lua_State* state()
{
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua_pushcfunction(s, luaopen_cjson);
        lua_call(s, 0, 1);
        lua_getfield(s, -1, "decode");
        lua_setglobal(s, "decode");
        lua_pop(s, 1);
        return s;
    }();
    return L;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = state();
    lua_getglobal(L, "decode");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    lua_pcall(L, 1, 1, 0);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
