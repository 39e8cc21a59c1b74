// Runs the Lua test scripts, each in a fresh state.
#include "tolua_fixture.h"

#include <gtest/gtest.h>

namespace {

class ToluaScript : public testing::TestWithParam<const char*> {};

TEST_P(ToluaScript, Passes)
{
    tolua_test::ToluaState state;
    int top = lua_gettop(state.L);
    EXPECT_EQ(state.runScript(GetParam()), "");
    EXPECT_EQ(lua_gettop(state.L), top);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ToluaScript,
                         testing::Values("class_proxy.lua", "tolua_module.lua", "errors.lua", "index_paths.lua"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
