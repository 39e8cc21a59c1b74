// Tile maps from Lua: the records, the map and layer nodes of module cc, the
// tile map atlas and module ccexp, on small maps written per test.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "2d/Director.h"
#include "renderer/TextureCache.h"
#include "script_state.h"
#include "temp_folder.h"
#include "tilemaps/ExperimentalTMX.h"
#include "tmx_fixture.h"
#include "tolua_refid.h"

namespace {

namespace fx = tmx_fixture;
using lua_harness::FreshStack;

class TileMapScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fx::writeTileImage(folder.file("tiles.png")));
        const std::vector<uint32_t> gids = {1, 2 | 0x80000000u, 0, 3, 4, 1};
        const std::string tiles =
            R"(<tile id="4"><properties><property name="solid" type="bool" value="true"/>)"
            R"(<property name="cost" type="int" value="3"/></properties></tile>)";
        const std::string body = fx::tileset(1, "tiles.png", tiles) +
                                 "<layer name=\"ground\" width=\"3\" height=\"2\">" + fx::data(gids, "zlib") +
                                 "<properties><property name=\"depth\" type=\"int\" value=\"2\"/></properties>"
                                 "</layer><objectgroup name=\"spawns\"><object name=\"hero\" x=\"16\" y=\"4\"/>"
                                 "</objectgroup><properties><property name=\"title\" value=\"Caves\"/></properties>";
        folder.write("map.tmx", fx::map("orthogonal", 3, 2, body));
        // A 2 x 1 TGA map: tiles 1 and 0.
        folder.write("map.tga", fx::tga(2, 1, {1, 0}, true));
        lua_pushstring(stack.state(), (folder.path() + "/").c_str());
        lua_setglobal(stack.state(), "FIXTURES");
    }
    void TearDown() override { cc::Director::getInstance()->getTextureCache()->removeAllTextures(); }

    TempFolder folder;
    FreshStack stack;
};

TEST_F(TileMapScripts, ScriptCases)
{
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "tilemaps.lua"));
}

TEST_F(TileMapScripts, CastNamesKeepTheClassesOfModuleCc)
{
    // Both modules name classes "TMXLayer" and "TMXTiledMap"; a cast by
    // class name gives the cc class, never the experimental one.
    lua_State* L = stack.state();
    EXPECT_EQ(lua_type_cast_map(L)["TMXTiledMap"], "cc.TMXTiledMap");
    EXPECT_EQ(lua_type_cast_map(L)["TMXLayer"], "cc.TMXLayer");
    EXPECT_EQ(lua_type_name_map(L)[typeid(cc::experimental::TMXTiledMap).name()], "ccexp.TMXTiledMap");
    EXPECT_EQ(lua_type_name_map(L)[typeid(cc::TMXTiledMap).name()], "cc.TMXTiledMap");
}

} // namespace
