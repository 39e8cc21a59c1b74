// The two bodies of module cc_3d that the generator does not write:
// cc.Mesh:draw, which draws with the director's renderer since Lua can pass
// none, and cc.Bundle3D:destroyBundle, which clears the userdata of the
// bundle it frees.
#include "lua_cc_3d_auto.hpp"

#include <tolua++.h>

#include "2d/Director.h"
#include "3d/Bundle3D.h"
#include "3d/Mesh.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "renderer/Renderer.h"
#include "tolua_refid.h"

// mesh:draw(renderer, globalZ, transform, flags, lightMask, color, forceDepthWrite) -> mesh
int lua_cc_3d_Mesh_draw(lua_State* L)
{
    const char* name = "cc.Mesh:draw";
    auto* self = bindings::checked_self<cc::Mesh>(L, "cc.Mesh", name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 7)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 7);
    cc::Renderer* renderer = nullptr;
    double globalZ = 0;
    cc::Mat4 transform;
    unsigned int flags = 0, lightMask = 0;
    cc::Vec4 color;
    bool forceDepthWrite = false;
    bool ok = read_lua_object<cc::Renderer>(L, 2, "cc.Renderer", &renderer);
    ok = read_lua_number(L, 3, &globalZ) && ok;
    ok = read_lua_mat4(L, 4, &transform) && ok;
    ok = read_lua_uint32(L, 5, &flags) && ok;
    ok = read_lua_uint32(L, 6, &lightMask) && ok;
    ok = read_lua_vec4(L, 7, &color) && ok;
    ok = read_lua_bool(L, 8, &forceDepthWrite) && ok;
    if (!ok)
        return bindings::invalid_arguments(L, "lua_cc_3d_Mesh_draw");
    if (!renderer)
        renderer = cc::Director::getInstance()->getRenderer();
    if (renderer)
        self->draw(renderer, static_cast<float>(globalZ), transform, flags, lightMask, color, forceDepthWrite);
    lua_settop(L, 1);
    return 1;
}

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
