// retain and release of cc.Ref: a script's release gives back only the
// references the script took with retain, never one the engine holds.
#include "lua_cc_auto.hpp"

#include <lua.hpp>

#include "base/ScriptReferences.h"
#include "lua_binding_support.h"

namespace {

int changeReference(lua_State* L, const char* message, void (*change)(cc::Ref*))
{
    auto* self = bindings::checked_self<cc::Ref>(L, "cc.Ref", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    change(self);
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_cc_Ref_retain(lua_State* L)
{
    return changeReference(L, "cc.Ref:retain", cc::scriptRetain);
}

int lua_cc_Ref_release(lua_State* L)
{
    return changeReference(L, "cc.Ref:release", [](cc::Ref* object) { cc::scriptRelease(object); });
}
