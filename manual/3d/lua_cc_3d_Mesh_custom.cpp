// cc.Mesh:draw, written by hand: it draws with the director's renderer
// since Lua can pass none.
#include "lua_cc_3d_auto.hpp"

#include <tolua++.h>

#include "2d/Director.h"
#include "3d/Mesh.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "renderer/Renderer.h"

// mesh:draw(renderer, globalZ, transform, flags, lightMask, color, forceDepthWrite) -> mesh
int lua_cc_3d_Mesh_draw(lua_State* L)
{
    const char* name = "cc.Mesh:draw";
    auto* self = bindings::checked_self<cc::Mesh>(L, "cc.Mesh", name);
    const int argc = lua_gettop(L) - 1;
    // The count excludes the mesh at index 1, so the seven arguments stand at indexes 2 to 8.
    if (argc != 7)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 7);
    cc::Renderer* renderer = nullptr;
    double globalZ = 0;
    cc::Mat4 transform;
    unsigned int flags = 0, lightMask = 0;
    cc::Vec4 color;
    bool forceDepthWrite = false;
    // Each read stands to the left of "&& ok", so the later arguments are still read after a
    // failure, and one failure is enough to refuse the call.
    bool ok = read_lua_object<cc::Renderer>(L, 2, "cc.Renderer", &renderer);
    ok = read_lua_number(L, 3, &globalZ) && ok;
    ok = read_lua_mat4(L, 4, &transform) && ok;
    ok = read_lua_uint32(L, 5, &flags) && ok;
    ok = read_lua_uint32(L, 6, &lightMask) && ok;
    ok = read_lua_vec4(L, 7, &color) && ok;
    ok = read_lua_bool(L, 8, &forceDepthWrite) && ok;
    if (!ok)
        return bindings::invalid_arguments(L, "lua_cc_3d_Mesh_draw");
    // A nil renderer reads successfully as null, which is the case the director's renderer fills
    // in.
    if (!renderer)
        renderer = cc::Director::getInstance()->getRenderer();
    // If the director has no renderer either, nothing is drawn and the mesh is still returned.
    if (renderer)
        self->draw(renderer, static_cast<float>(globalZ), transform, flags, lightMask, color, forceDepthWrite);
    // Cutting the stack back to the mesh makes it the result, so calls can be chained.
    lua_settop(L, 1);
    return 1;
}
