// db.Armature:dispose, written by hand: nil as self does nothing.
#include "lua_dragonbones_auto.hpp"

#include <lua.hpp>

#include "Factory.h"
#include "lua_binding_support.h"

// armature:dispose(); nil as self does nothing.
int lua_dragonbones_Armature_dispose(lua_State* L)
{
    if (lua_isnil(L, 1))
        return 0;
    const char* message = "db.Armature:dispose";
    auto* self = bindings::checked_self<dragonBones::Armature>(L, "db.Armature", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    self->dispose();
    lua_settop(L, 1);
    return 1;
}
