// cc.UserDefault:getInstance: the store's one instance, pushed as a plain
// usertype that Lua does not own (the instance lives as long as the process).
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "platform/UserDefault.h"

namespace {

// cc.UserDefault:getInstance() -> cc.UserDefault
int lua_cc_UserDefault_getInstance(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.UserDefault:getInstance", argc, 0);
    tolua_pushusertype(L, static_cast<void*>(cc::UserDefault::getInstance()), "cc.UserDefault");
    return 1;
}

const luaL_Reg kUserDefaultFunctions[] = {
    {"getInstance", lua_cc_UserDefault_getInstance},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_UserDefault_extend(lua_State* L) { bind_class_extras(L, "cc.UserDefault", kUserDefaultFunctions); }
