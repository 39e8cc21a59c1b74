// Links scripts set between engine objects (links.lua), run in the script
// engine's state, where a freed object's Lua values are detached, with the
// studio and builder modules opened as the program opens them.
#include <gtest/gtest.h>

#include "lua_harness.h"
#include "lua_module_openers.h"
#include "script_state.h"

namespace {

TEST(ScriptLinks, HeldRefusedOrClearedWithTheObject)
{
    lua_State* L = lua_harness::scriptState();
    bind_studio_module(L);
    bind_ui_module(L);
    bind_extension_module(L);
    bind_ccb_module(L);
    EXPECT_TRUE(lua_harness::runFile(L, "links.lua"));
}

} // namespace
