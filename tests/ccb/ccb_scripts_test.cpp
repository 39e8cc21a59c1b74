// The builder-file scripts, run in the script engine's state with the
// modules they use opened as the program opens them.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "lua_harness.h"
#include "lua_module_openers.h"
#include "script_state.h"

namespace {

lua_State* ccbState()
{
    lua_State* L = lua_harness::scriptState();
    bind_ui_module(L);
    bind_extension_module(L);
    bind_ccb_module(L);
    lua_harness::setTestScene(L);
    return L;
}

class CcbScripts : public testing::TestWithParam<const char*> {};

TEST_P(CcbScripts, Pass) { EXPECT_TRUE(lua_harness::runFile(ccbState(), GetParam())); }

INSTANTIATE_TEST_SUITE_P(Scripts, CcbScripts, testing::Values("reader.lua", "proxy.lua", "texts.lua", "zero_chain.lua"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
