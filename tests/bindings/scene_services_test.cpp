// Scenes, transitions, the scheduler, touches, spot lights and user defaults
// from Lua. Scene scripts run in the script engine's state; user defaults are
// written by a child process and read back by this one.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "LuaBasicConversions.h"
#include "base/Timer.h"
#include "platform/FileUtils.h"
#include "script_state.h"
#include "temp_folder.h"

namespace {

using lua_harness::FreshStack;

// Runs Lua scripts against engine services and takes each run's result as the verdict. The two
// scene scripts share one Lua state, while the timer and user default tests make their own and set
// globals before the script starts. The user default test runs one script twice over one folder,
// with PHASE telling it to write in a forked child and to read in the parent; the child's memory
// is gone by then, so the values can only come from storage.
TEST(SceneBindings, TransitionsRunOverFrames)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "transitions.lua"));
}

TEST(SceneBindings, ScenesSchedulerTouchesAndLights)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "scene_services.lua"));
}

// Timers have no constructor binding: the test hands one over.
TEST(SceneBindings, TimerFromLua)
{
    FreshStack stack;
    lua_State* L = stack.state();
    int runs = 0;
    // The lambda holds runs by reference, so runs must outlive the timer's last run. The test owns
    // the reference that new gives and hands it back with release().
    auto* timer = new cc::TimerTargetCallback([&runs](float) { ++runs; });
    push_lua_object<cc::Timer>(L, "cc.Timer", timer);
    lua_setglobal(L, "timer");
    EXPECT_TRUE(lua_harness::runString(L, R"lua(
        expect_eq(tolua.type(timer), "cc.Timer", "pushed as a timer")
        expect_true(rawequal(timer:setupTimerWithInterval(0.5, 1, 0), timer), "setup returns the timer")
        timer:update(0)
        timer:update(0.5)
        expect_eq(timer:isExhausted(), false, "one repeat left")
        timer:update(0.5)
        expect_eq(timer:isExhausted(), true, "both runs done")
        expect_true(rawequal(timer:setAborted(), timer), "setAborted returns the timer")
        expect_eq(timer:isAborted(), true, "aborted")
        expect_true(rawequal(timer:trigger(0.1), timer), "trigger returns the timer")
        expect_true(rawequal(timer:cancel(), timer), "cancel returns the timer")
        expect_error(function() timer:setupTimerWithInterval(0.5, "x", 0) end,
                     "invalid arguments in function 'lua_cc_Timer_setupTimerWithInterval'", "a text repeat")
        expect_error(function() timer:update() end,
                     "cc.Timer:update has wrong number of arguments: 0, was expecting 1 \n", "update()")
        test_done()
    )lua", "timer"));
    // Of the three accepted update calls, update(0) adds no run and the two by 0.5 add one each;
    // the refused calls add none.
    EXPECT_EQ(runs, 3) << "two runs by update, one by trigger";
    EXPECT_TRUE(timer->isCancelled());
    timer->release();
}

testing::AssertionResult runUserDefaults(const std::string& folder, const char* phase)
{
    // FileUtils is shared by the whole process, so this setting outlasts the call and the calling
    // test has to reset it.
    cc::FileUtils::getInstance()->setWritablePath(folder + "/");
    FreshStack stack;
    lua_State* L = stack.state();
    lua_pushstring(L, (folder + "/").c_str());
    lua_setglobal(L, "FIXTURES");
    lua_pushstring(L, phase);
    lua_setglobal(L, "PHASE");
    return lua_harness::runFile(L, "user_default.lua");
}

TEST(SceneBindings, UserDefaultsPersistIntoANewProcess)
{
    TempFolder folder;
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The outcome is kept as a value because an expectation that fails in the child would not
        // be seen by the parent's test run; it travels as the exit status.
        testing::AssertionResult written = runUserDefaults(folder.path(), "write");
        if (!written)
            std::fprintf(stderr, "write run: %s\n", written.message());
        std::fflush(stderr);
        // Leaving by _exit keeps the child from returning into the test runner and from destroying
        // its copy of folder, which the parent still needs. It does not flush stdio, hence the
        // fflush before it.
        _exit(written ? 0 : 1);
    }
    int status = 0;
    // Blocks until the child has ended, so reading cannot start before writing is over.
    // WEXITSTATUS has a meaning only after WIFEXITED, and a child killed by a signal fails here
    // too.
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writing run failed";
    EXPECT_TRUE(runUserDefaults(folder.path(), "read"));
    cc::FileUtils::getInstance()->setWritablePath("");
}

} // namespace
