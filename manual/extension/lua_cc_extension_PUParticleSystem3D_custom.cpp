// cc.PUParticleSystem3D:rotationOffset: the engine takes the vector by
// reference; the binding passes its own copy, which the script never sees.
#include "lua_cc_extension_auto.hpp"

#include <lua.hpp>

#include "LuaStructConversions.h"
#include "extension/PUParticleSystem3D.h"
#include "lua_binding_support.h"

// system:rotationOffset({x, y, z}) -> system
int lua_cc_extension_PUParticleSystem3D_rotationOffset(lua_State* L)
{
    const char* const message = "cc.PUParticleSystem3D:rotationOffset";
    auto* self = bindings::checked_self<cc::PUParticleSystem3D>(L, "cc.PUParticleSystem3D", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    cc::Vec3 offset;
    if (!read_lua_vec3(L, 2, &offset, message))
        return bindings::invalid_arguments(L, "lua_cc_extension_PUParticleSystem3D_rotationOffset");
    self->rotationOffset(offset);
    lua_settop(L, 1);
    return 1;
}
