// The extension module through its opener: registration, controls, scroll
// and table views on injected touches, and the 3D particle systems.
#include "extension_fixture.h"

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

TEST_F(ExtensionTest, ScrollViewOffsetsZoomAndHandlers) { EXPECT_TRUE(runFile("scroll_view.lua")); }

TEST_F(ExtensionTest, ScrollViewGlidesAfterAFlick) { EXPECT_TRUE(runFile("scroll_flick.lua")); }

TEST_F(ExtensionTest, TableViewAsksItsDataSourceAndReusesCells) { EXPECT_TRUE(runFile("table_view.lua")); }

TEST_F(ExtensionTest, ParticleSystemsKeepTheirState) { EXPECT_TRUE(runFile("particles.lua")); }

} // namespace
