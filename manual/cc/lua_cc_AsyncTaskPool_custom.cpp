// cc.AsyncTaskPool: destroyInstance clears the userdata a script kept before
// the pool is freed.
#include "lua_cc_auto.hpp"

#include "base/AsyncTaskPool.h"
#include "lua_binding_support.h"

int lua_cc_AsyncTaskPool_destroyInstance(lua_State* L)
{
    return bindings::destroy_instance<cc::AsyncTaskPool>(L, "cc.AsyncTaskPool", "cc.AsyncTaskPool:destroyInstance");
}
