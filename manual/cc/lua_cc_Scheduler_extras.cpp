// cc.Scheduler: script functions called by the engine's scheduler. The
// handler id belongs to the scheduler entry, which releases it when it ends.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "base/Scheduler.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"

namespace {

// Lets scripts start and stop timed callbacks. Scheduling turns the Lua function into an integer
// handler, gives that to the engine and returns the engine's entry id. The script must keep this
// id, as it is what unscheduleScriptEntry takes; the handler itself is not returned.
const char* const kSchedulerType = "cc.Scheduler";

// scheduler:scheduleScriptFunc(handler, interval, paused) -> entry id
int lua_cc_Scheduler_scheduleScriptFunc(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Scheduler>(L, kSchedulerType, "cc.Scheduler:scheduleScriptFunc");
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.Scheduler:scheduleScriptFunc", argc, 3);
    // The reference is taken only after the receiver and count checks, so a call refused by them
    // leaves no handler behind.
    const int handler = refid_ref_function(L, 2);
    const float interval = static_cast<float>(tolua_tonumber(L, 3, 0));
    const bool paused = tolua_toboolean(L, 4, 0) != 0;
    const unsigned int entry = self->scheduleScriptFunc(static_cast<unsigned int>(handler), interval, paused);
    tolua_pushnumber(L, entry);
    return 1;
}

// scheduler:unscheduleScriptEntry(entry id)
int lua_cc_Scheduler_unscheduleScriptEntry(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Scheduler>(L, kSchedulerType, "cc.Scheduler:unscheduleScriptEntry");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.Scheduler:unscheduleScriptEntry", argc, 1);
    const double entry = tolua_tonumber(L, 2, 0);
    // Converting a double outside the unsigned range is undefined in C++, so the value is tested
    // first; the limit is 2 to the power 32. An id of 7 passes through, while -1, NaN and
    // 4294967296 all become 0.
    self->unscheduleScriptEntry(entry > 0 && entry < 4294967296.0 ? static_cast<unsigned int>(entry) : 0u);
    return 0;
}

const luaL_Reg kSchedulerFunctions[] = {
    {"scheduleScriptFunc", lua_cc_Scheduler_scheduleScriptFunc},
    {"unscheduleScriptEntry", lua_cc_Scheduler_unscheduleScriptEntry},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_Scheduler_extend(lua_State* L)
{
    bind_class_extras(L, kSchedulerType, kSchedulerFunctions);
}
