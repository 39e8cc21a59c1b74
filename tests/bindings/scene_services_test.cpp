// Scenes, transitions, the scheduler, touches, spot lights and user defaults
// from Lua. Scene scripts run in the script engine's state; user defaults are
// written by a child process and read back by this one.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/FileUtils.h"
#include "script_state.h"
#include "temp_folder.h"

namespace {

using lua_harness::FreshStack;

TEST(SceneBindings, TransitionsRunOverFrames)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "transitions.lua"));
}

TEST(SceneBindings, ScenesSchedulerTouchesAndLights)
{
    EXPECT_TRUE(lua_harness::runFile(lua_harness::scriptState(), "scene_services.lua"));
}

testing::AssertionResult runUserDefaults(const std::string& folder, const char* phase)
{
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
        testing::AssertionResult written = runUserDefaults(folder.path(), "write");
        if (!written)
            std::fprintf(stderr, "write run: %s\n", written.message());
        std::fflush(stderr);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writing run failed";
    EXPECT_TRUE(runUserDefaults(folder.path(), "read"));
    cc::FileUtils::getInstance()->setWritablePath("");
}

} // namespace
