// The studio scripts, run in the script engine's state with the studio
// module opened as the program opens it.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "lua_harness.h"
#include "lua_module_openers.h"
#include "script_state.h"

namespace {

lua_State* studioState()
{
    lua_State* L = lua_harness::scriptState();
    bind_ui_module(L);
    bind_studio_module(L);
    lua_harness::setTestScene(L);
    return L;
}

class StudioScripts : public testing::TestWithParam<const char*> {};

TEST_P(StudioScripts, Pass) { EXPECT_TRUE(lua_harness::runFile(studioState(), GetParam())); }

INSTANTIATE_TEST_SUITE_P(Scripts, StudioScripts, testing::Values("timeline_bindings.lua", "skeleton.lua", "csloader.lua", "readers.lua", "preload.lua",
                                         "studio_extras.lua"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
