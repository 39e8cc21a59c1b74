// The extension module through its opener: registration, controls, scroll
// and table views on injected touches, and the 3D particle systems.
#include "extension_fixture.h"
#include "lua_harness.h"

#include "lua_module_openers.h"
#include "tolua_refid.h"
#include "extension/ControlButton.h"

#include <typeinfo>

namespace {

TEST_F(ExtensionTest, ClassesInOrderWithTheirListsAndAdditions) { EXPECT_TRUE(runFile("registration.lua")); }

TEST_F(ExtensionTest, TypeMapsNameEveryClass)
{
    EXPECT_EQ(lua_type_name_map(L)[typeid(cc::extension::ControlButton).name()], "cc.ControlButton");
    EXPECT_EQ(lua_type_cast_map(L)["TableView"], "cc.TableView");
    EXPECT_EQ(lua_type_cast_map(L)["PUParticleSystem3D"], "cc.PUParticleSystem3D");
}

TEST_F(ExtensionTest, ControlsOnInjectedTouches) { EXPECT_TRUE(runFile("controls.lua")); }

// Each method of each control and widget made by `new`, before its init.
TEST_F(ExtensionTest, UninitialisedControlsAndWidgetsTakeEveryCall)
{
    ASSERT_EQ(bind_ui_module(L), 1);
    EXPECT_TRUE(runFile("unready_objects.lua"));
}

TEST_F(ExtensionTest, ScrollViewOffsetsZoomAndHandlers) { EXPECT_TRUE(runFile("scroll_view.lua")); }

TEST_F(ExtensionTest, ScrollViewGlidesAfterAFlick) { EXPECT_TRUE(runFile("scroll_flick.lua")); }

// Before the table view test, which gives a number outside the view's too.
// A view takes its own handler numbering: a number of the handler-kind
// table (27, the table cell size) files nothing and is logged once.
TEST_F(ExtensionTest, AHandlerKindAViewDoesNotKnowIsLoggedOnce)
{
    testing::internal::CaptureStdout();
    const auto run = lua_harness::runString(L, R"(
local view = cc.TableView:create({width = 100, height = 100})
view:registerScriptHandler(function() return 10, 10 end, 27)
view:registerScriptHandler(function() return 10, 10 end, 28)
expect_eq(ext.handler(view, 27 + 21), 0, "nothing filed under 48")
expect_eq(ext.handler(view, 27), 0, "nothing filed under 27")
view:registerScriptHandler(function() return 10, 10 end, 6)
expect_true(ext.handler(view, 27) ~= 0, "6 files the cell size handler")
test_done()
)");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(run);
    const std::string line = "cc.TableView:registerScriptHandler: kind 27 is not one of this method's kinds 0 to 8 "
                             "(the handler-kind table's numbers less 21): the function is not filed\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("kind 28"), std::string::npos) << "logged once\n" << log;
}

TEST_F(ExtensionTest, TableViewAsksItsDataSourceAndReusesCells) { EXPECT_TRUE(runFile("table_view.lua")); }

TEST_F(ExtensionTest, ParticleSystemsKeepTheirState) { EXPECT_TRUE(runFile("particles.lua")); }

} // namespace
