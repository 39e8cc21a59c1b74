// db.CCArmatureDisplay:dispose, written by hand: nil as self does nothing.
#include "lua_dragonbones_auto.hpp"

#include <lua.hpp>

#include "Factory.h"
#include "lua_binding_support.h"

namespace {

// Reads an optional boolean at index (nil or absent is the fallback).
bool read_flag(lua_State* L, int index, bool fallback, bool& out)
{
    if (lua_isnoneornil(L, index)) {
        out = lua_isnone(L, index) ? fallback : false;
        return true;
    }
    if (!lua_isboolean(L, index))
        return false;
    out = lua_toboolean(L, index) != 0;
    return true;
}

} // namespace

// display:dispose([disposeProxy = true]); nil as self does nothing.
int lua_dragonbones_CCArmatureDisplay_dispose(lua_State* L)
{
    if (lua_isnil(L, 1))
        return 0;
    const char* message = "db.CCArmatureDisplay:dispose";
    auto* self = bindings::checked_self<dragonBones::CCArmatureDisplay>(L, "db.CCArmatureDisplay", message);
    const int argc = lua_gettop(L) - 1;
    if (argc > 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    bool disposeProxy = true;
    if (!read_flag(L, 2, true, disposeProxy))
        return bindings::invalid_arguments(L, "lua_dragonbones_CCArmatureDisplay_dispose");
    static_cast<dragonBones::IArmatureProxy*>(self)->dispose(disposeProxy);
    lua_settop(L, 1);
    return 1;
}
