// cc.UserDefault:getInstance: the process's user defaults as a plain
// usertype that Lua does not own.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "base/UserDefault.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"

namespace {

int lua_cc_UserDefault_getInstance(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.UserDefault:getInstance", argc, 0);
    tolua_pushusertype(L, cc::UserDefault::getInstance(), "cc.UserDefault");
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"getInstance", lua_cc_UserDefault_getInstance},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_UserDefault_extend(lua_State* L)
{
    bind_class_extras(L, "cc.UserDefault", kFunctions);
}
