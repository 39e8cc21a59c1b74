// cc.PhysicsContact: the contact's points as a table, or nothing (the call
// then yields the contact itself) when the contact has no such data.
#include "lua_cc_physics_auto.hpp"

#include <tolua++.h>

#include "LuaPhysicsConversions.h"
#include "lua_binding_support.h"
#include "physics/PhysicsContact.h"

namespace {

const char* const kContactType = "cc.PhysicsContact";

int pushData(lua_State* L, const char* name, const cc::PhysicsContactData* (cc::PhysicsContact::*getter)() const)
{
    auto* self = bindings::checked_self<cc::PhysicsContact>(L, kContactType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 0);
    if (const cc::PhysicsContactData* data = (self->*getter)())
        push_lua_physics_contact_data(L, data);
    return 1;
}

} // namespace

int lua_cc_physics_PhysicsContact_getContactData(lua_State* L)
{
    return pushData(L, "cc.PhysicsContact:getContactData", &cc::PhysicsContact::getContactData);
}

int lua_cc_physics_PhysicsContact_getPreContactData(lua_State* L)
{
    return pushData(L, "cc.PhysicsContact:getPreContactData", &cc::PhysicsContact::getPreContactData);
}
