// The armature, older action and component scripts, run in the script
// engine's state with the studio module opened as the program opens it.
#include <gtest/gtest.h>

#include <string>

#include "lua_harness.h"
#include "lua_module_openers.h"
#include "script_state.h"

namespace {

class ArmatureScripts : public testing::TestWithParam<const char*> {};

TEST_P(ArmatureScripts, Pass)
{
    lua_State* L = lua_harness::scriptState();
    bind_studio_module(L);
    EXPECT_TRUE(lua_harness::runFile(L, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ArmatureScripts,
                         testing::Values("armature_bindings.lua", "studio_actions_bindings.lua",
                                         "components_bindings.lua", "armature_events.lua",
                                         "armature_links.lua", "armature_bare.lua"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
