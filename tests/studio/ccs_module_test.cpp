// Module ccs through the studio module opener, on a fresh stack whose
// global "ccs" already holds a table: the classes in their order with their
// bases, and the entries of both type-name maps.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <typeinfo>

#include "lua_cc_studio_auto.hpp"
#include "lua_module_openers.h"
#include "script_state.h"
#include "studio/ActionTimeline.h"
#include "studio/ArmatureTypes.h"
#include "studio/StudioReaders.h"
#include "tolua_refid.h"

namespace {

using lua_harness::FreshStack;

// Opens the studio module on a Lua stack of its own for each test and checks what that leaves in
// the state, partly from C++ and partly by running scripts there. SetUp puts a marked table in the
// global first, so a test can tell whether the opener extends that table or replaces it. It also
// requires the opener to return 1 and leave the stack height unchanged.
class StudioModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        lua_State* L = stack.state();
        ASSERT_TRUE(lua_harness::runString(L, "ccs = {marker = 'kept'} test_done()", "seed"));
        const int top = lua_gettop(L);
        EXPECT_EQ(bind_studio_module(L), 1);
        EXPECT_EQ(lua_gettop(L), top);
    }

    FreshStack stack;
};

TEST_F(StudioModule, ClassesInOrderWithTheirBases)
{
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "ccs_registration.lua"));
}

// The first map goes from the C++ type name to the Lua class name, the second from the short name
// to the full one.
TEST_F(StudioModule, TypeMapsNameEveryClass)
{
    lua_State* L = stack.state();
    EXPECT_EQ(lua_type_name_map(L)[typeid(ccs::timeline::ActionTimeline).name()], "ccs.ActionTimeline");
    EXPECT_EQ(lua_type_name_map(L)[typeid(ccs::Armature).name()], "ccs.Armature");
    EXPECT_EQ(lua_type_name_map(L)[typeid(ccs::SceneReader).name()], "ccs.SceneReader");
    EXPECT_EQ(lua_type_cast_map(L)["ActionTimeline"], "ccs.ActionTimeline");
    EXPECT_EQ(lua_type_cast_map(L)["ComAttribute"], "ccs.ComAttribute");
    // Looked up with count(), since indexing would insert the missing key.
    EXPECT_EQ(lua_type_cast_map(L).count("ProcessBase"), 0u);
}

// Opening again must overwrite entries, not add to them, so the map size is compared before and
// after.
TEST_F(StudioModule, RepeatedOpeningKeepsTheModuleTableAndTheMaps)
{
    lua_State* L = stack.state();
    ASSERT_TRUE(lua_harness::runString(L, "first_module = ccs test_done()", "keep"));
    const size_t names = lua_type_name_map(L).size();
    EXPECT_EQ(bind_studio_module(L), 1);
    EXPECT_EQ(lua_type_name_map(L).size(), names);
    EXPECT_EQ(lua_type_cast_map(L)["SkeletonNode"], "ccs.SkeletonNode");
    EXPECT_TRUE(lua_harness::runString(
        L, "expect_true(ccs == first_module, 'same module table') expect_eq(ccs.marker, 'kept', 'marker') test_done()",
        "again"));
}

// The module registration alone, before any hand-written addition.
TEST(StudioModuleRegistration, InstallsTheListedFunctions)
{
    FreshStack stack;
    lua_State* L = stack.state();
    // The registration function is given the globals table on top of the stack, which the full
    // opener otherwise takes care of.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(lua_cc_studio_register_module(L), 1);
    lua_pop(L, 1);
    EXPECT_TRUE(lua_harness::runFile(L, "ccs_counts.lua"));
}

} // namespace
