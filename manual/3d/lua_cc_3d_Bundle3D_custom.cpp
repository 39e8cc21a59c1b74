// cc.Bundle3D, all that is written by hand: destroyBundle, which clears the
// userdata of the bundle it frees, and getTrianglesList.
#include "lua_cc_3d_auto.hpp"
#include "lua_cc_3d_manual.h"

#include <tolua++.h>

#include <string>
#include <vector>

#include "3d/Bundle3D.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"

// cc.Bundle3D:destroyBundle(bundle) -> the class table. Only a bundle that
// createBundle made is freed; its userdata then reads as no object.
int lua_cc_3d_Bundle3D_destroyBundle(lua_State* L)
{
    const char* name = "cc.Bundle3D:destroyBundle";
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, name, argc, 1);
    cc::Bundle3D* bundle = nullptr;
    if (!read_lua_object<cc::Bundle3D>(L, 2, "cc.Bundle3D", &bundle))
        return bindings::invalid_arguments(L, "lua_cc_3d_Bundle3D_destroyBundle");
    if (cc::Bundle3D::isCreatedBundle(bundle)) {
        usertype_invalidate(L, bundle, "cc.Bundle3D");
        cc::Bundle3D::destroyBundle(bundle);
    }
    lua_settop(L, 1);
    return 1;
}

namespace {

// cc.Bundle3D:getTrianglesList(path) -> array of {x, y, z}
int lua_cc_3d_Bundle3D_getTrianglesList(lua_State* L)
{
    const char* name = "cc.Bundle3D:getTrianglesList";
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, name, argc, 1);
    if (!lua_isstring(L, 2))
        return bindings::invalid_arguments(L, "lua_cc_3d_Bundle3D_getTrianglesList");
    std::string path;
    read_lua_string(L, 2, &path);
    const std::vector<cc::Vec3> corners = cc::Bundle3D::getTrianglesList(path);
    lua_createtable(L, static_cast<int>(corners.size()), 0);
    for (size_t i = 0; i < corners.size(); ++i) {
        push_lua_vec3(L, corners[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

} // namespace

void bind_bundle3d_extras(lua_State* L)
{
    const luaL_Reg functions[] = {{"getTrianglesList", lua_cc_3d_Bundle3D_getTrianglesList}, {nullptr, nullptr}};
    if (L)
        bind_class_extras(L, "cc.Bundle3D", functions);
}
