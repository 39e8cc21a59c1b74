// cc.Scheduler's script functions, run by the engine's scheduler through the
// script engine.
#include <gtest/gtest.h>

#include "2d/Director.h"
#include "script_state.h"

#include <lua.hpp>

namespace {

// Drives script functions through real engine frames. Each test runs one Lua chunk that schedules
// entries, advances the director by frames of fixed length, then runs further chunks that check
// what happened. The chunks share one Lua state, so whatever a later chunk needs (tick lists,
// entry ids, the counting function) is a Lua global, while the scheduler, a local, is fetched
// again. The C++ side sees only whether a chunk succeeded.
TEST(SchedulerExtras, ScriptFunctionsRunEachIntervalUntilUnscheduled)
{
    lua_State* L = lua_harness::scriptState();

    ASSERT_TRUE(lua_harness::runString(L, R"(
        local scheduler = cc.Director:getInstance():getScheduler()
        expect_error(function() scheduler:scheduleScriptFunc(function() end, 0.5) end,
            "cc.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3\n", "count")
        expect_error(function() scheduler:unscheduleScriptEntry() end,
            "cc.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1\n", "count")
        expect_error(function() cc.Scheduler.unscheduleScriptEntry(cc.Node:create(), 1) end,
            "cc.Scheduler:unscheduleScriptEntry: self is not a valid cc.Scheduler object", "receiver")
        ticks = {}
        entry = scheduler:scheduleScriptFunc(function(dt) ticks[#ticks + 1] = dt end, 0.5, false)
        expect_eq(type(entry), "number", "entry id")
        paused_ticks = 0
        paused = scheduler:scheduleScriptFunc(function(dt) paused_ticks = paused_ticks + 1 end, 0, true)
        -- Not a function: handler id 0, an entry that calls nothing.
        idle = scheduler:scheduleScriptFunc(5, 0, false)
        expect_eq(type(idle), "number", "entry id without a function")
        test_done()
    )", "schedule"));

    // Ten frames of 0.125 s make 1.25 s, which holds two whole intervals of 0.5 s and not a third.
    // Both numbers are exact in binary, so the script can compare the elapsed time with 0.5 by
    // equality.
    auto* director = cc::Director::getInstance();
    for (int frame = 0; frame < 10; ++frame)
        director->mainLoop(0.125f);

    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_eq(#ticks, 2, "two half seconds in ten frames of an eighth")
        expect_eq(ticks[1], 0.5, "elapsed time of the entry")
        expect_eq(paused_ticks, 0, "a paused entry does not run")
        cc.Director:getInstance():getScheduler():unscheduleScriptEntry(entry)
        cc.Director:getInstance():getScheduler():unscheduleScriptEntry(paused)
        cc.Director:getInstance():getScheduler():unscheduleScriptEntry(idle)
        test_done()
    )", "unschedule"));
    // Eight more frames last one second, time enough for two further ticks if the entry were still
    // scheduled.
    for (int frame = 0; frame < 8; ++frame)
        director->mainLoop(0.125f);
    EXPECT_TRUE(lua_harness::runString(L, "expect_eq(#ticks, 2, 'no tick after unscheduling') test_done()", "after"));
}

// An entry's handler lives as long as the entry: unscheduling it, from
// outside or from inside its own call, drops the function from the mapping.
TEST(SchedulerExtras, EndedEntriesReleaseTheirHandlers)
{
    lua_State* L = lua_harness::scriptState();

    // The handler count is compared with a baseline taken first, because the mapping may already
    // hold other functions. The interval of 100 s keeps the first entry from firing before it is
    // removed. The local "once" is declared before the assignment so that the closure captures
    // that local; in a single "local once = ..." statement the function would read a global of
    // that name.
    ASSERT_TRUE(lua_harness::runString(L, R"(
        function filed_functions()
            local n = 0
            for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) do n = n + 1 end
            return n
        end
        local scheduler = cc.Director:getInstance():getScheduler()
        before = filed_functions()
        local kept = scheduler:scheduleScriptFunc(function() end, 100, false)
        expect_eq(filed_functions(), before + 1, "a scheduled function is filed")
        scheduler:unscheduleScriptEntry(kept)
        expect_eq(filed_functions(), before, "unscheduled from outside")
        once_calls = 0
        local once
        once = scheduler:scheduleScriptFunc(function()
            once_calls = once_calls + 1
            scheduler:unscheduleScriptEntry(once)
        end, 0, false)
        test_done()
    )", "schedule"));
    // An entry with interval 0 is due each frame, so the second frame is what shows that it does
    // not run again.
    cc::Director::getInstance()->mainLoop(0.125f);
    cc::Director::getInstance()->mainLoop(0.125f);
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_eq(once_calls, 1, "the entry ran once")
        expect_eq(filed_functions(), before, "unscheduled from inside its call")
        test_done()
    )", "after"));
}

} // namespace
