// string.unpack on arbitrary bytes. The input is split in three: the first
// byte is the format's length (at most 31), then the format, then the data;
// the start position is the byte after the format when it is odd.
#include "lua_cmodules.h"

#include <cstddef>
#include <cstdint>

namespace {

lua_State* state()
{
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua_pushcfunction(s, luaopen_pack);
        lua_call(s, 0, 0);
        return s;
    }();
    return L;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t formatLength = data[0] & 31u;
    if (size < 1 + formatLength)
        return 0;
    const char* format = reinterpret_cast<const char*>(data + 1);
    const char* bytes = format + formatLength;
    const size_t byteCount = size - 1 - formatLength;

    lua_State* L = state();
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "unpack");
    lua_pushlstring(L, bytes, byteCount);
    lua_pushlstring(L, format, formatLength);
    int args = 2;
    if (byteCount > 0 && (bytes[0] & 1)) {
        lua_pushinteger(L, static_cast<unsigned char>(bytes[0]) >> 1);
        ++args;
    }
    lua_pcall(L, args, LUA_MULTRET, 0);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
