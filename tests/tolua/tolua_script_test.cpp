// Runs the Lua test scripts, each in a fresh state.
#include "lua_harness.h"
#include "tolua_fixture.h"

#include <gtest/gtest.h>

namespace {

// Ends in a slash because the bare file name from GetParam() is appended directly.
const std::string kScriptDir = DORVANE_SOURCE_DIR "/tests/tolua/scripts/";

class ToluaScript : public testing::TestWithParam<const char*> {};

TEST_P(ToluaScript, Passes)
{
    // Built inside the test body, so each script gets a state of its own.
    tolua_test::ToluaState state;
    EXPECT_TRUE(lua_harness::runFile(state.L, kScriptDir + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ToluaScript,
                         testing::Values("class_proxy.lua", "tolua_module.lua", "errors.lua", "index_paths.lua",
                                         "member_cache.lua"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // Googletest names allow no dot, so the name is cut there:
                             // "class_proxy.lua" has it at index 11 and becomes "class_proxy".
                             return name.substr(0, name.find('.'));
                         });

} // namespace
