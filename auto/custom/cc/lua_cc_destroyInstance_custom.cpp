// destroyInstance of the singletons that Lua holds as plain usertypes
// (cc.FileUtils, cc.AsyncTaskPool): the object is freed, so the userdata a
// script kept is cleared first and then reads as no object (its methods raise
// the receiver error) instead of reaching freed memory.
#include "lua_cc_auto.hpp"

#include <tolua++.h>

#include "base/AsyncTaskPool.h"
#include "lua_binding_support.h"
#include "platform/FileUtils.h"
#include "tolua_refid.h"

namespace {

// The static destroyInstance: no arguments; returns the class table.
template <class T>
int destroyInstance(lua_State* L, const char* type, const char* message)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, message, argc, 0);
    usertype_invalidate(L, T::getInstance(), type);
    T::destroyInstance();
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_cc_FileUtils_destroyInstance(lua_State* L)
{
    return destroyInstance<cc::FileUtils>(L, "cc.FileUtils", "cc.FileUtils:destroyInstance");
}

int lua_cc_AsyncTaskPool_destroyInstance(lua_State* L)
{
    return destroyInstance<cc::AsyncTaskPool>(L, "cc.AsyncTaskPool", "cc.AsyncTaskPool:destroyInstance");
}
