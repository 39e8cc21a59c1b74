// Hand-written forms of the camera and grid actions: reverse of
// cc.ActionCamera and cc.GridAction (the new action under its own registered
// class, else the named class when it is one, else cc.ActionInterval; nil
// when the action has no reverse) and cc.OrbitCamera:sphericalRadius with its three results.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "LuaObjectConversions.h"
#include "actions/ActionCamera.h"
#include "actions/ActionGrid.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"

namespace {

template <class T>
int reverseAction(lua_State* L, const char* type, const char* message)
{
    auto* self = bindings::checked_self<T>(L, type, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    cc::ActionInterval* reversed = self->reverse();
    // A reverse of another kind (a ReverseTime over a copy) must not pass for
    // the receiver's class: it goes under the class all reverses share.
    push_lua_object<cc::Action>(L, dynamic_cast<T*>(reversed) ? type : "cc.ActionInterval", reversed);
    return 1;
}

int lua_cc_ActionCamera_reverse(lua_State* L)
{
    return reverseAction<cc::ActionCamera>(L, "cc.ActionCamera", "cc.ActionCamera:reverse");
}

int lua_cc_GridAction_reverse(lua_State* L)
{
    return reverseAction<cc::GridAction>(L, "cc.GridAction", "cc.GridAction:reverse");
}

// orbit:sphericalRadius(radius, zenith, azimuth) -> radius, zenith, azimuth
// (the arguments are only initial values)
int lua_cc_OrbitCamera_sphericalRadius(lua_State* L)
{
    auto* self = bindings::checked_self<cc::OrbitCamera>(L, "cc.OrbitCamera", "cc.OrbitCamera:sphericalRadius");
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.OrbitCamera:sphericalRadius", argc, 3);
    float radius = static_cast<float>(tolua_tonumber(L, 2, 0));
    float zenith = static_cast<float>(tolua_tonumber(L, 3, 0));
    float azimuth = static_cast<float>(tolua_tonumber(L, 4, 0));
    self->sphericalRadius(&radius, &zenith, &azimuth);
    lua_pushnumber(L, radius);
    lua_pushnumber(L, zenith);
    lua_pushnumber(L, azimuth);
    return 3;
}

const luaL_Reg kActionCamera[] = {
    {"reverse", lua_cc_ActionCamera_reverse},
    {nullptr, nullptr},
};

const luaL_Reg kGridAction[] = {
    {"reverse", lua_cc_GridAction_reverse},
    {nullptr, nullptr},
};

const luaL_Reg kOrbitCamera[] = {
    {"sphericalRadius", lua_cc_OrbitCamera_sphericalRadius},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_ActionCamera_extend(lua_State* L)
{
    bind_class_extras(L, "cc.ActionCamera", kActionCamera);
}

void lua_cc_GridAction_extend(lua_State* L)
{
    bind_class_extras(L, "cc.GridAction", kGridAction);
}

void lua_cc_OrbitCamera_extend(lua_State* L)
{
    bind_class_extras(L, "cc.OrbitCamera", kOrbitCamera);
}
