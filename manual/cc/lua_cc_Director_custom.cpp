// cc.Director:initProjectionMatrixStack with its count checked: a count the
// engine cannot make is refused with a message instead of reaching it.
#include "lua_cc_auto.hpp"

#include <lua.hpp>

#include "2d/Director.h"
#include "lua_binding_support.h"

namespace {

const char* const kDirectorMessage = "cc.Director:initProjectionMatrixStack";
const char* const kOutOfRange = "%s: stack count %f is out of range 0 to %d";

} // namespace

// director:initProjectionMatrixStack(count) -> director
int lua_cc_Director_initProjectionMatrixStack(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Director>(L, "cc.Director", kDirectorMessage);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, kDirectorMessage, argc, 1);
    if (!lua_isnumber(L, 2))
        return bindings::invalid_arguments(L, "lua_cc_Director_initProjectionMatrixStack");
    // The range is checked on the number as given, before any conversion.
    const lua_Number given = lua_tonumber(L, 2);
    if (!(given >= 0 && given < cc::Director::kMaxProjectionMatrixStacks + 1))
        return luaL_error(L, kOutOfRange, kDirectorMessage, given, static_cast<int>(cc::Director::kMaxProjectionMatrixStacks));
    const auto count = static_cast<size_t>(given);
    self->initProjectionMatrixStack(count);
    lua_settop(L, 1);
    return 1;
}
