// The script loader with decryption on: the sign test, XXTEA decryption, the
// byte-order mark and luaL_loadbuffer (source or compiled chunk), on
// arbitrary bytes.
#include "LuaStack.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

namespace {

LuaStack* stack()
{
    static LuaStack* s = [] {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        LuaStack* created = LuaStack::attachState(L);
        created->retain();
        created->setScriptCipherKey("fuzz", 4, "fuzz", 4);
        return created;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LuaStack* s = stack();
    lua_State* L = s->getLuaState();
    s->loadScriptBuffer(L, reinterpret_cast<const char*>(data), size, "fuzz");
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
