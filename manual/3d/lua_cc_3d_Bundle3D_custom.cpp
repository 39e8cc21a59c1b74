// cc.Bundle3D:destroyBundle, written by hand: it clears the userdata of the
// bundle it frees.
#include "lua_cc_3d_auto.hpp"

#include <tolua++.h>

#include "3d/Bundle3D.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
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
