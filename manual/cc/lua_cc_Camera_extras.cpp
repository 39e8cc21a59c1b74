// cc.Camera:unproject in its two forms: (vec3) gives the world point of a
// window point; (size, source, destination) unprojects over a viewport of
// that size and gives the destination.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "2d/Camera.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"

namespace {

int lua_cc_Camera_unproject(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Camera>(L, "cc.Camera", "cc.Camera:unproject");
    const int argc = lua_gettop(L) - 1;
    if (argc == 1) {
        cc::Vec3 point;
        if (!read_lua_vec3(L, 2, &point, "cc.Camera:unproject"))
            return bindings::invalid_arguments(L, "lua_cc_Camera_unproject");
        push_lua_vec3(L, self->unproject(point));
        return 1;
    }
    if (argc == 3) {
        cc::Size size;
        cc::Vec3 source, destination;
        if (!read_lua_size(L, 2, &size, "cc.Camera:unproject") || !read_lua_vec3(L, 3, &source, "cc.Camera:unproject") ||
            !read_lua_vec3(L, 4, &destination, "cc.Camera:unproject"))
            return 0;
        self->unproject(size, &source, &destination);
        push_lua_vec3(L, destination);
        return 1;
    }
    return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Camera:unproject", argc, 3);
}

const luaL_Reg kCamera[] = {
    {"unproject", lua_cc_Camera_unproject},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_Camera_extend(lua_State* L)
{
    bind_class_extras(L, "cc.Camera", kCamera);
}
