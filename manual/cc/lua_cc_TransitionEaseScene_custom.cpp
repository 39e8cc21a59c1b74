// cc.TransitionEaseScene:easeActionWithAction. No object is pushed under the
// interface's own Lua type: the transitions that implement it carry their own
// class. The receiver is taken as the engine object it is and asked for the
// interface, so an object that does not implement it is refused instead of
// being read as one.
#include "lua_cc_auto.hpp"

#include <tolua++.h>

#include "LuaObjectConversions.h"
#include "actions/ActionInterval.h"
#include "actions/Transition.h"
#include "lua_binding_support.h"

// transition:easeActionWithAction(action) -> cc.ActionInterval
int lua_cc_TransitionEaseScene_easeActionWithAction(lua_State* L)
{
    const char* name = "cc.TransitionEaseScene:easeActionWithAction";
    const char* type = "cc.TransitionEaseScene";
    cc::TransitionEaseScene* self = nullptr;
    if (bindings::is_self_of_type(L, "cc.Ref")) {
        if (auto* object = static_cast<cc::Ref*>(tolua_tousertype(L, 1, nullptr)))
            self = dynamic_cast<cc::TransitionEaseScene*>(object);
    }
    if (!self)
        return bindings::invalid_self(L, name, type);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 1);
    cc::ActionInterval* action = nullptr;
    if (!read_lua_object<cc::ActionInterval>(L, 2, "cc.ActionInterval", &action))
        return bindings::invalid_arguments(L, "lua_cc_TransitionEaseScene_easeActionWithAction");
    bindings::push_object(L, "cc.ActionInterval", self->easeActionWithAction(action));
    return 1;
}
