// Property trees from Lua over fixture files written here.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "script_state.h"
#include "temp_folder.h"

namespace {

// Checks a property file read from Lua: two fixture files go to a temp folder, its path becomes
// the global fixture_dir, and properties.lua has to be told the path before it runs, since its
// result decides the test.
const char* const kSettings = R"(/* settings of a test */
$base = 99
settings main
{
    $base = 10
    name = crate
    count = 42
    ratio = 0.5
    size = 3, 4
    position = 1, 2, 3
    tint = #ff8000
    glow = #00ff0080
    on = true
    turn = 0, 0, 1, 90
    label = size ${base}   // a variable in a value
    identity = 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1
    inner deep
    {
        value = 7
        leaf leaf { }
    }
    inner other : deep {
        extra = yes
    }
}
)";

TEST(PropertiesBindings, ScriptCases)
{
    TempFolder folder;
    folder.write("props.txt", kSettings);
    // The braces opened here are never closed, so this file ends in the middle of a namespace.
    folder.write("broken.txt", "settings main\n{\n    name = crate\n");
    lua_harness::FreshStack stack;
    lua_State* L = stack.state();
    lua_pushstring(L, folder.path().c_str());
    lua_setglobal(L, "fixture_dir");
    EXPECT_TRUE(lua_harness::runFile(L, "properties.lua"));
}

} // namespace
