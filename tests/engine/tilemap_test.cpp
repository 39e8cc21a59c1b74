// TMX maps: every encoding, orientation positions, external tile sets,
// objects and typed properties, hostile maps, layer edits, the experimental
// layer, the tile map atlas of a TGA file, and base64.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "2d/TileMapAtlas.h"
#include "base/Base64.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"
#include "tilemaps/ExperimentalTMX.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXMapInfo.h"
#include "tilemaps/TMXTiledMap.h"
#include "tmx_fixture.h"

using namespace cc;
namespace fx = tmx_fixture;

namespace {

// In TMX data the flip flags occupy the top bits of a 32-bit gid, so 2 | H is tile 2 mirrored left
// to right. Code that wants the tile's id has to mask them off first.
const uint32_t H = TMXTileHorizontalFlag, V = TMXTileVerticalFlag, D = TMXTileDiagonalFlag;
// 3 x 2 gids with flips, row by row from the top.
const std::vector<uint32_t> kGids = {1, 2 | H, 0, 3 | V, 4 | D | H, 1};

// Gives each test its own folder with a picture of four 16 x 8 tiles in two columns. Gids 1 to 4
// start at (0, 0), (16, 0), (0, 8) and (16, 8), which the texture checks below rely on.
class TileMaps : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test starts without the
    // picture.
    void SetUp() override { ASSERT_TRUE(fx::writeTileImage(folder.file("tiles.png"))); }
    // The texture cache belongs to the Director and outlives the test. Emptying it keeps pictures
    // of one folder from reaching the next test.
    void TearDown() override { Director::getInstance()->getTextureCache()->removeAllTextures(); }

    // Builds a 3 x 2 map with one tile set from gid 1 and one layer, "ground", holding kGids. The
    // extra text goes among the map's attributes, so it has to start with a space.
    std::string mapText(const std::string& encoding, const std::string& orientation = "orthogonal",
                        const std::string& extra = "") const
    {
        return fx::map(orientation, 3, 2,
                       fx::tileset(1, "tiles.png") + "<layer name=\"ground\" width=\"3\" height=\"2\">" +
                           fx::data(kGids, encoding) + "</layer>",
                       extra);
    }

    // Relative picture and tile set paths in the maps resolve against this folder, which is why
    // its path goes to createWithXML.
    TempFolder folder;
};

TEST_F(TileMaps, EveryEncodingGivesTheSameGidsAndItsAttributes)
{
    const struct {
        const char* encoding;
        // Compressed data is carried as base64 text, so zlib and gzip are expected to set the
        // base64 bit together with their own.
        int attribs;
    } cases[] = {
        {"xml", TMXLayerDataPlain},
        {"csv", TMXLayerDataCsv},
        {"base64", TMXLayerDataBase64},
        {"zlib", TMXLayerDataBase64 | TMXLayerDataZlib},
        {"gzip", TMXLayerDataBase64 | TMXLayerDataGzip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        TMXMapInfo* info = TMXMapInfo::createWithXML(mapText(c.encoding), folder.path());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getLayerAttribs(), c.attribs);
        EXPECT_EQ(info->getLayers().size(), 1);
        // EXPECT does not stop the test, so the size is checked again before the first layer is
        // taken. The parsed tiles still hold their flip bits.
        if (info->getLayers().size() == 1)
            EXPECT_EQ(info->getLayers().at(0)->getTiles(), kGids);
        EXPECT_EQ(info->getMapSize().width, 3);
        EXPECT_EQ(info->getTileSize().height, 8);

        TMXTiledMap* map = TMXTiledMap::createWithXML(mapText(c.encoding), folder.path());
        ASSERT_NE(map, nullptr);
        TMXLayer* layer = map->getLayer("ground");
        ASSERT_NE(layer, nullptr);
        // The layer splits a stored value into plain id and flags. Tile (1, 1) is entry 1 * 3 + 1
        // = 4, stored as 4 | D | H: the id comes back as 4 and the flags as D | H.
        TMXTileFlags flags{};
        EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 2u);
        EXPECT_EQ(uint32_t(flags), H);
        EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1), &flags), 4u);
        EXPECT_EQ(uint32_t(flags), D | H);
        // The flags argument may be left out when the caller wants just the id.
        EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 0u);
    }
}

TEST_F(TileMaps, PositionsFollowTheOrientation)
{
    // Tiles are 16 x 8; the layer is 3 x 2.
    const struct {
        const char* orientation;
        const char* extra;
        Vec2 tile;
        // Positions count y upwards from the bottom while rows count downwards. In the orthogonal
        // layer, row 0 of 2 is therefore at y = 8 and row 1 at y = 0.
        Vec2 position;
    } cases[] = {
        {"orthogonal", "", {0, 0}, {0, 8}},
        {"orthogonal", "", {2, 1}, {32, 0}},
        {"isometric", "", {0, 0}, {16, 12}},
        {"isometric", "", {2, 1}, {24, 0}},
        {"staggered", " staggeraxis=\"y\" staggerindex=\"odd\"", {1, 1}, {24, 0}},
        {"staggered", " staggeraxis=\"y\" staggerindex=\"even\"", {1, 0}, {24, 4}},
        {"staggered", " staggeraxis=\"y\" staggerindex=\"even\"", {1, 1}, {16, 0}},
        {"hexagonal", " staggeraxis=\"y\" staggerindex=\"odd\" hexsidelength=\"4\"", {1, 1}, {24, 0}},
        {"hexagonal", " staggeraxis=\"y\" staggerindex=\"odd\" hexsidelength=\"4\"", {0, 0}, {0, 6}},
        {"hexagonal", " staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"4\"", {1, 0}, {10, 8}},
        {"hexagonal", " staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"4\"", {2, 0}, {20, 12}},
    };
    // Isometric tiles move half a tile per step: (2, 1) gives x = 8 * (3 + 2 - 1 - 1) = 24 and y =
    // 4 * (3 + 2 - 2 - 2 - 1) = 0. Staggered rows are 4 px apart, with the odd or even ones moved
    // 8 px right. A hex side of 4 makes rows (8 + 4) / 2 = 6 px apart on the y axis, and columns
    // (16 + 4) / 2 = 10 px apart on the x axis, where odd columns sit 4 px lower.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + c.extra);
        TMXTiledMap* map = TMXTiledMap::createWithXML(mapText("csv", c.orientation, c.extra), folder.path());
        ASSERT_NE(map, nullptr);
        const Vec2 at = map->getLayer("ground")->getPositionAt(c.tile);
        EXPECT_FLOAT_EQ(at.x, c.position.x);
        EXPECT_FLOAT_EQ(at.y, c.position.y);
    }
    // An orientation the parser does not know refuses the map instead of falling back to
    // orthogonal.
    EXPECT_EQ(TMXMapInfo::createWithXML(mapText("csv", "octagonal"), folder.path()), nullptr);
}

TEST_F(TileMaps, ExternalTilesetsObjectsAndTypedProperties)
{
    // The picture's path is relative to the .tsx file, not to the map, hence the step up out of
    // "sets". Tile ids in here are local and count from 0.
    folder.write("sets/ground.tsx", R"(<?xml version="1.0"?>
<tileset name="ground" tilewidth="16" tileheight="8" spacing="0" margin="0">
  <image source="../tiles.png" width="32" height="16"/>
  <tile id="4"><properties><property name="solid" type="bool" value="true"/></properties></tile>
</tileset>)");
    // Covers each way a property can be written: without a type, with int, float and bool types,
    // and with its value as element text across two lines.
    const std::string body = R"(<properties>
  <property name="title" value="Caves"/>
  <property name="level" type="int" value="7"/>
  <property name="gravity" type="float" value="9.5"/>
  <property name="dark" type="bool" value="false"/>
  <property name="note">two
lines</property>
</properties>
<tileset firstgid="1" source="sets/ground.tsx"/>
<layer name="ground" width="3" height="2">)" + fx::data(kGids, "csv") +
                             R"(<properties><property name="depth" type="int" value="2"/></properties></layer>
<objectgroup name="spawns" offsetx="4" offsety="2">
  <properties><property name="team" value="red"/></properties>
  <object id="3" name="hero" type="player" x="16" y="4" width="8" height="4"/>
  <object id="4" name="path" x="0" y="0"><polyline points="0,0 10,5 20,-5"/></object>
  <object id="5" name="coin" gid="3" x="32" y="16"/>
</objectgroup>)";
    folder.write("maps/cave.tmx", fx::map("orthogonal", 3, 2, body));
    // With ".." resolved this names cave.tmx in the folder's root, which does not exist yet; just
    // the copy under "maps" does.
    TMXTiledMap* map = TMXTiledMap::create(folder.file("maps/../cave.tmx"));
    EXPECT_EQ(map, nullptr) << "a missing file gives no map";
    // In the root the map's relative path "sets/ground.tsx" leads to the tile set written above.
    folder.write("cave.tmx", fx::map("orthogonal", 3, 2, body));
    map = TMXTiledMap::create(folder.file("cave.tmx"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getResourceFile(), folder.file("cave.tmx"));

    EXPECT_EQ(map->getProperty("title").asString(), "Caves");
    // The type attribute decides the type of the stored value, so level is a real integer and not
    // the text "7".
    EXPECT_EQ(map->getProperty("level").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map->getProperty("level").asInt(), 7);
    EXPECT_DOUBLE_EQ(map->getProperty("gravity").asDouble(), 9.5);
    EXPECT_EQ(map->getProperty("dark").getType(), Value::Type::BOOLEAN);
    EXPECT_EQ(map->getProperty("note").asString(), "two\nlines");
    // An unknown name gives a null value, not an error.
    EXPECT_TRUE(map->getProperty("absent").isNull());
    // Local id 4 plus the first gid 1 makes gid 5; gid 4 is local id 3, which has no properties.
    EXPECT_TRUE(map->getPropertiesForGID(5).asValueMap().at("solid").asBool());
    EXPECT_TRUE(map->getPropertiesForGID(4).isNull());

    TMXLayer* layer = map->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getProperty("depth").asInt(), 2);
    // The path is joined from the .tsx file's folder and the written source, and ".." is left in
    // it. Code that compares such paths must expect that form.
    EXPECT_EQ(layer->getTileSet()->getSourceImage(), folder.path() + "/sets/../tiles.png");
    // The flip bit is ignored when looking up the picture area: gid 4 lies in column 1 of row 1,
    // so at (16, 8).
    EXPECT_EQ(layer->getTileSet()->getRectForGID(4 | H).origin, Vec2(16, 8));

    TMXObjectGroup* group = map->getObjectGroup("spawns");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(map->getObjectGroup("nothing"), nullptr);
    EXPECT_EQ(group->getPositionOffset(), Vec2(4, 2));
    EXPECT_EQ(group->getProperty("team").asString(), "red");
    EXPECT_EQ(group->getObjects().size(), 3u);
    const ValueMap hero = group->getObject("hero");
    EXPECT_EQ(hero.at("type").asString(), "player");
    EXPECT_FLOAT_EQ(hero.at("x").asFloat(), 16);
    // TMX measures y downwards to the object's top, and the group gives it upwards to the object's
    // bottom. The map is 2 x 8 = 16 px high, so 16 - 4 - 4 = 8.
    EXPECT_FLOAT_EQ(hero.at("y").asFloat(), 16 - 4 - 4) << "y from the map's bottom";
    const ValueMap path = group->getObject("path");
    const ValueVector& line = path.at("polylinePoints").asValueVector();
    ASSERT_EQ(line.size(), 3u);
    // Polyline points are relative to their object and keep the sign of y as written, unlike the
    // object's own position.
    EXPECT_DOUBLE_EQ(line[2].asValueMap().at("y").asDouble(), -5);
    EXPECT_EQ(group->getObject("coin").at("gid").asInt(), 3);
    // A missing object gives an empty map, so callers test empty() and not a pointer.
    EXPECT_TRUE(group->getObject("nobody").empty());
}

TEST_F(TileMaps, HostileMapsAreRefusedWhole)
{
    const std::string set = fx::tileset(1, "tiles.png");
    // Writes a layer whose stated size and data are chosen apart, so that they can contradict each
    // other.
    auto layer = [](int w, int h, const std::string& data) {
        return "<layer name=\"l\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" + data +
               "</layer>";
    };
    // A 3 x 2 layer needs six gids; these lists are one short and one too long.
    const std::vector<uint32_t> five(5, 1), seven(7, 1);
    // A zlib bomb: 16 MiB of zeros for a 2 x 2 layer.
    const std::string zeros = "<data encoding=\"base64\" compression=\"zlib\">" +
                              fx::base64(fx::deflate(std::string(2048u * 2048u * 4u, '\0'), false)) + "</data>";
    const std::string bomb = zeros;
    // Five layers of the largest size: each is allowed, together too many.
    std::string manyLayers;
    // Each layer has 2048 x 2048 = 4,194,304 tiles, and five make 20,971,520. The limit therefore
    // has to be applied to the running sum over the map, not to one layer at a time.
    for (int i = 0; i < 5; ++i)
        manyLayers += layer(2048, 2048, zeros);
    // In most cases the valid tile set comes before the broken part, so a parser that stops
    // halfway has already read something it must drop. In the 32-bit case, 4294967296 is 2 to the
    // power of 32, one more than a gid can hold; cut to 32 bits it would pass as an empty tile.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not XML", "<map"},
        {"no map element", "<?xml version=\"1.0\"?><tileset/>"},
        {"huge dimensions", fx::map("orthogonal", 100000, 100000, set)},
        {"negative width", fx::map("orthogonal", -3, 2, set)},
        {"huge layer", fx::map("orthogonal", 3, 2, set + layer(70000, 70000, ""))},
        {"short csv", fx::map("orthogonal", 3, 2, set + layer(3, 2, fx::data(five, "csv")))},
        {"long csv", fx::map("orthogonal", 3, 2, set + layer(3, 2, fx::data(seven, "csv")))},
        {"csv junk", fx::map("orthogonal", 3, 2, set + layer(3, 2, "<data encoding=\"csv\">1,2,x,4,5,6</data>"))},
        {"csv beyond 32 bits",
         fx::map("orthogonal", 3, 2, set + layer(3, 2, "<data encoding=\"csv\">1,2,3,4,5,4294967296</data>"))},
        {"short xml", fx::map("orthogonal", 3, 2, set + layer(3, 2, fx::data(five, "xml")))},
        {"short base64", fx::map("orthogonal", 3, 2, set + layer(3, 2, fx::data(five, "base64")))},
        {"bad base64", fx::map("orthogonal", 3, 2, set + layer(3, 2, "<data encoding=\"base64\">A*AA</data>"))},
        {"short zlib", fx::map("orthogonal", 3, 2, set + layer(3, 2, fx::data(five, "zlib")))},
        {"long gzip", fx::map("orthogonal", 3, 2, set + layer(3, 2, fx::data(seven, "gzip")))},
        {"broken zlib",
         fx::map("orthogonal", 3, 2, set + layer(3, 2, "<data encoding=\"base64\" compression=\"zlib\">AAAAAAAA</data>"))},
        {"unknown compression",
         fx::map("orthogonal", 3, 2, set + layer(3, 2, "<data encoding=\"base64\" compression=\"zstd\">AAAA</data>"))},
        {"compressed bomb", fx::map("orthogonal", 2, 2, set + layer(2, 2, bomb))},
        {"layers past the map limit", fx::map("orthogonal", 2048, 2048, set + manyLayers)},
        {"missing external tile set", fx::map("orthogonal", 3, 2, "<tileset firstgid=\"1\" source=\"none.tsx\"/>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TMXMapInfo::createWithXML(c.text, folder.path()), nullptr);
        EXPECT_EQ(TMXTiledMap::createWithXML(c.text, folder.path()), nullptr);
        // The create functions return just null on failure, so the state after a failed parse is
        // checked on an object made by hand, which also has to be released by hand.
        auto* info = new TMXMapInfo();
        EXPECT_FALSE(info->parseXMLString(c.text));
        EXPECT_TRUE(info->getLayers().empty() && info->getTilesets().empty()) << "nothing half read stays";
        info->release();
    }
}

TEST_F(TileMaps, LayerEditsKeepSpritesInStep)
{
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapText("zlib"), folder.path());
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    EXPECT_EQ(map->getLayerNum(), 1);
    EXPECT_EQ(layer->getTileAt(Vec2(2, 0)), nullptr) << "empty tile";
    EXPECT_EQ(layer->getTileAt(Vec2(3, 0)), nullptr) << "outside";
    EXPECT_EQ(layer->getTileAt(Vec2(-1, 0)), nullptr) << "outside";

    // Sprites are made when a tile is first asked for. Asking again must return the same object,
    // or edits would reach one sprite while another is on screen.
    Sprite* flipped = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), flipped) << "one sprite per tile";
    EXPECT_TRUE(flipped->isFlippedX());
    // Gid 2 is the second tile of the top row in the picture, and the sprite stands at column 1 of
    // the upper row, x = 16 and y = 8.
    EXPECT_EQ(flipped->getTextureRect().origin, Vec2(16, 0));
    EXPECT_EQ(flipped->getPosition(), Vec2(16, 8));
    Sprite* turned = layer->getTileAt(Vec2(1, 1));
    ASSERT_NE(turned, nullptr);
    // A diagonal flip followed by a horizontal one equals a quarter turn, which the sprite shows
    // as a rotation.
    EXPECT_FLOAT_EQ(turned->getRotation(), 90);

    // Setting a gid without flags clears the old ones as well: the mirrored tile 2 becomes an
    // unflipped tile 3, taken from (0, 8).
    layer->setTileGID(3, Vec2(1, 0));
    EXPECT_FALSE(flipped->isFlippedX()) << "the sprite follows its gid";
    EXPECT_EQ(flipped->getTextureRect().origin, Vec2(0, 8));
    // Here the flags come as their own argument, and reading the tile back gives the same id and
    // flags.
    layer->setTileGID(2, Vec2(1, 0), static_cast<TMXTileFlags>(V));
    TMXTileFlags flags{};
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 2u);
    EXPECT_EQ(uint32_t(flags), V);
    EXPECT_TRUE(flipped->isFlippedY());

    // Refused: outside the layer, and ids the tile set does not hold.
    layer->setTileGID(1, Vec2(5, 5));
    // The tile set ends at gid 4, so 9 has no picture and the tile keeps its gid 1.
    layer->setTileGID(9, Vec2(0, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 1u);

    layer->removeTileAt(Vec2(1, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0u);
    EXPECT_EQ(flipped->getParent(), nullptr) << "the sprite leaves with its tile";

    // A short list: what is given, then empty tiles.
    const uint32_t two[] = {4, 3 | H};
    // Two values are given for six tiles and the other four become empty. That clears (0, 1), and
    // (1, 1) too, so the sprite of the turned tile has to leave the layer.
    EXPECT_TRUE(layer->setTiles(two, 2));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 3u);
    EXPECT_EQ(uint32_t(flags), H);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 1)), 0u);
    EXPECT_EQ(turned->getParent(), nullptr);
    // Gid 5 is one past the tile set and stands at index 2, which is what the failure index
    // reports. The whole list is checked before anything is written, so tile (0, 0) keeps its 4
    // and does not become 1.
    const uint32_t bad[] = {1, 2, 5};
    size_t failed = 0;
    EXPECT_FALSE(layer->setTiles(bad, 3, &failed));
    EXPECT_EQ(failed, 2u);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 4u) << "a refused list changes nothing";

    // From 3 x 2 to 2 x 3, tiles keep their column and row, not their index in the list: 4 and 3 |
    // H stay in the top row, and the new third row is empty.
    layer->setLayerSize(Size(2, 3));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 3u) << "resizing keeps what both sizes hold";
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 2)), 0u);
    // The size arrives as floats, and 1e30 does not fit an integer, so the range has to be checked
    // before converting. A zero or negative side is refused too.
    layer->setLayerSize(Size(1e30f, 0));
    layer->setLayerSize(Size(-1, 2));
    EXPECT_EQ(layer->getLayerSize(), Size(2, 3)) << "sizes out of range are refused";
    // After this the layer has no tiles: reads give 0 and writes are dropped.
    layer->releaseMap();
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    layer->setTileGID(1, Vec2(0, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u) << "a released map takes no writes";
}

TEST_F(TileMaps, ExperimentalLayerKeepsItsTilesetAndShowSize)
{
    auto* map = experimental::TMXTiledMap::createWithXML(mapText("gzip"), folder.path());
    ASSERT_NE(map, nullptr);
    experimental::TMXLayer* layer = map->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    // Tile (0, 1) is entry 3, stored as 3 | V; the flip bit is taken off here as well.
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 1)), 3u);
    Sprite* tile = layer->getTileAt(Vec2(0, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getParent(), layer);

    // Describes a picture of 64 x 8 px with four 16 x 8 tiles in one row, so gids 1 to 4 remain
    // valid after the swap.
    auto* other = new TMXTilesetInfo();
    other->setFirstGid(1);
    other->setTileSize(Size(16, 8));
    other->setImageSize(Size(64, 8));
    layer->setTileSet(other);
    // Gives up the reference that new created. The one left is the layer's own, so the count of 1
    // shows that the layer retains the set; without that the pointer would dangle here.
    other->release();
    ASSERT_EQ(layer->getTileSet(), other);
    EXPECT_EQ(other->getReferenceCount(), 1u) << "the layer holds the tile set";
    layer->setTileGID(4, Vec2(2, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 4u);
    // A negative gid is refused before it can turn into a large unsigned one with flag bits set.
    layer->setTileGID(-1, Vec2(2, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 4u) << "a negative gid is refused";

    folder.write("small.tmx", mapText("csv"));
    auto* shown = experimental::TMXTiledMap::createWithShowSize(folder.file("small.tmx"), Size(320, 240));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getShowWinSize().width, 320);
    EXPECT_EQ(experimental::TMXTiledMap::createWithShowSize(folder.file("none.tmx"), Size(1, 1)), nullptr);
}

TEST_F(TileMaps, TileMapAtlasReadsTgaMaps)
{
    // Row 0 (top) holds 1, 0; row 1 holds 2, 3. Stored bottom row first.
    folder.write("bottom.tga", fx::tga(2, 2, {2, 3, 1, 0}, false));
    folder.write("top.tga", fx::tga(2, 2, {1, 0, 2, 3}, true));
    for (const char* name : {"bottom.tga", "top.tga"}) {
        SCOPED_TRACE(name);
        TileMapAtlas* atlas = TileMapAtlas::create(folder.file("tiles.png"), folder.file(name), 16, 8);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)).r, 1);
        EXPECT_EQ(atlas->getTileAt(Vec2(1, 1)).r, 3);
        EXPECT_EQ(atlas->getTileAt(Vec2(1, 1)).g, 7);
        // Four cells, one of them with red 0, which stands for no tile and gets no quad.
        EXPECT_EQ(atlas->getQuadsToDraw(), 3);
        // Cell (0, 1) holds 2, so it has a quad that can be changed. Cell (1, 0) below it holds 0
        // and has none, so it stays as it is.
        atlas->setTile(Color3B(4, 0, 0), Vec2(0, 1));
        EXPECT_EQ(atlas->getTileAt(Vec2(0, 1)).r, 4);
        atlas->setTile(Color3B(4, 0, 0), Vec2(1, 0));
        EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)).r, 0) << "no tile there to change";
        // Writing red 0 would turn a cell that owns a quad into one without, so it is refused and
        // the 1 stays.
        atlas->setTile(Color3B(0, 0, 0), Vec2(0, 0));
        EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)).r, 1) << "red 0 refused";
        EXPECT_EQ(atlas->getTileAt(Vec2(2, 0)).r, 0) << "outside";
        // Afterwards reads give 0, as they do for cells outside the map.
        atlas->releaseMap();
        EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)).r, 0);
    }
    folder.write("short.tga", fx::tga(2, 2, {1, 2, 3, 4}, false, 1));
    std::string rle = fx::tga(2, 2, {1, 2, 3, 4}, false);
    // Byte 2 of a TGA header is the image type, and 10 means run-length encoded true colour. The
    // pixel bytes are unchanged; the type alone must get the file refused.
    rle[2] = 10;
    folder.write("rle.tga", rle);
    for (const char* name : {"short.tga", "rle.tga", "none.tga"})
        EXPECT_EQ(TileMapAtlas::create(folder.file("tiles.png"), folder.file(name), 16, 8), nullptr) << name;
}

TEST_F(TileMaps, CsvRowsMayEndInANewlineWithoutAComma)
{
    const std::vector<uint32_t> gids = {1, 2, 3, 4, 1, 2};
    // A newline separates values like a comma, and a comma right before it counts with it as one
    // separator. Spaces around a value are skipped but do not separate, so "3 4" is an error. The
    // last text has six fields with one of them empty, so counting fields alone would not catch
    // it.
    const struct {
        const char* csv;
        bool read;
    } cases[] = {
        {"1,2,3\n4,1,2", true},
        {"\n1,2,3\n4,1,2\n", true},
        {"1,2,3\r\n4,1,2\r\n", true},
        {"1,2,3,\n4,1,2\n", true},
        {"1, 2, 3 \n 4, 1, 2", true},
        {"1,2,3 4,1,2", false},
        {"1,2,3\n4 1,2", false},
        {"1,2,,3\n4,1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        const std::string text = fx::map("orthogonal", 3, 2,
                                         fx::tileset(1, "tiles.png") +
                                             "<layer name=\"l\" width=\"3\" height=\"2\"><data encoding=\"csv\">" +
                                             c.csv + "</data></layer>");
        TMXMapInfo* info = TMXMapInfo::createWithXML(text, folder.path());
        EXPECT_EQ(info != nullptr, c.read);
        // A refused text has no info, and then there are no tiles to compare.
        if (info) {
            EXPECT_EQ(info->getLayers().at(0)->getTiles(), gids);
        }
    }
}

TEST_F(TileMaps, HexagonalRotationBitLeavesTheGidAndIsLoggedOncePerMap)
{
    // The bit below the three flip flags, which TMX uses on hexagonal maps for a rotation by 120
    // degrees. Left in, it would make gid 1 look like 268435457.
    const uint32_t R = 0x10000000u;
    const std::vector<uint32_t> rotated = {1 | R, 2 | H | R, 0, 3, 4 | R, 1};
    // What must remain: the rotation bit is gone, but the flip of the second tile is still there.
    const std::vector<uint32_t> plain = {1, 2 | H, 0, 3, 4, 1};
    // Two layers with different encodings, each with three rotated tiles, give six chances to log
    // the line within one map.
    const std::string layers = "<layer name=\"a\" width=\"3\" height=\"2\">" + fx::data(rotated, "csv") +
                               "</layer><layer name=\"b\" width=\"3\" height=\"2\">" + fx::data(rotated, "zlib") +
                               "</layer>";
    const std::string text =
        fx::map("hexagonal", 3, 2, fx::tileset(1, "tiles.png") + layers, " hexsidelength=\"4\" staggeraxis=\"y\"");
    const std::string line = "TMX: the 120-degree rotation of hexagonal tiles is not applied";
    // The second pass loads the same text again and has to log again. A marker kept for the whole
    // process would pass the first round and fail here.
    for (int pass = 0; pass < 2; ++pass) {
        testing::internal::CaptureStdout();
        TMXTiledMap* map = TMXTiledMap::createWithXML(text, folder.path());
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(map, nullptr);
        for (const char* name : {"a", "b"}) {
            TMXLayer* layer = map->getLayer(name);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 2u) << name;
            EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1)), 4u) << name;
        }
        const size_t first = out.find(line);
        EXPECT_NE(first, std::string::npos) << "pass " << pass << ": " << out;
        // Searching on from behind the first match finds a repeat. If there was no match, npos + 1
        // wraps to 0 and the search finds nothing again, so just the check above fails.
        EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "logged again within one map: " << out;
    }
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, folder.path());
    ASSERT_NE(info, nullptr);
    // The second layer is the zlib one, so the bit is removed after decompression too, and not
    // just while reading csv.
    EXPECT_EQ(info->getLayers().at(1)->getTiles(), plain);
}

TEST_F(TileMaps, MissingMapIsLoggedUnderItsGivenName)
{
    // Both map classes load inside one capture, and the line has to carry the path as it was
    // passed in, not one joined with a search folder.
    testing::internal::CaptureStdout();
    EXPECT_EQ(TMXTiledMap::create("maps/none.tmx"), nullptr);
    EXPECT_EQ(experimental::TMXTiledMap::create("maps/none.tmx"), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("TMX: cannot read maps/none.tmx: no such file"), std::string::npos) << out;
}

TEST_F(TileMaps, TileSetWithoutPictureSizeTakesThePicturesOwn)
{
    // A 38 x 22 picture: 2 px margin, 16 x 8 tiles 2 px apart, two by two.
    std::vector<unsigned char> pixels(38 * 22 * 4, 255);
    Image picture;
    ASSERT_TRUE(picture.initWithRawData(pixels.data(), ssize_t(pixels.size()), 38, 22, 8));
    ASSERT_TRUE(picture.saveToFile(folder.file("spaced.png"), false));
    // Starts with a space because it is put straight after "<tileset" or another attribute. No
    // picture size is given anywhere, so it has to come from the picture file.
    const std::string attributes = R"( name="s" tilewidth="16" tileheight="8" spacing="2" margin="2")";
    folder.write("sets/spaced.tsx", "<tileset" + attributes + R"(><image source="../spaced.png"/></tileset>)");
    // Same picture, but one stated column: this must win over the two columns that the width would
    // allow.
    folder.write("sets/narrow.tsx",
                 "<tileset" + attributes + R"( columns="1"><image source="../spaced.png"/></tileset>)");
    const struct {
        const char* what;
        std::string tileset;
        // With two columns gid 2 stands beside gid 1, at x = 2 + 16 + 2 = 20. With one column it
        // moves to the next row, at y = 2 + 8 + 2 = 12.
        float secondX, secondY; // where gid 2 starts in the picture
    } cases[] = {
        {"inline", "<tileset firstgid=\"1\"" + std::string(attributes) + "><image source=\"spaced.png\"/></tileset>",
         20, 2},
        {"external", R"(<tileset firstgid="1" source="sets/spaced.tsx"/>)", 20, 2},
        {"stated columns", R"(<tileset firstgid="1" source="sets/narrow.tsx"/>)", 2, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = fx::map("orthogonal", 2, 1,
                                         c.tileset + "<layer name=\"l\" width=\"2\" height=\"1\">" +
                                             fx::data({1, 2}, "csv") + "</layer>");
        TMXMapInfo* info = TMXMapInfo::createWithXML(text, folder.path());
        ASSERT_NE(info, nullptr);
        TMXTilesetInfo* set = info->getTilesets().at(0);
        EXPECT_EQ(set->getImageSize().width, 38);
        EXPECT_EQ(set->getImageSize().height, 22);
        EXPECT_EQ(set->getRectForGID(1).origin, Vec2(2, 2));
        EXPECT_EQ(set->getRectForGID(2).origin, Vec2(c.secondX, c.secondY));
        // Two columns by two rows make 4 tiles; one stated column by two rows makes 2.
        EXPECT_EQ(set->getTileCount(), std::string(c.what) == "stated columns" ? 2u : 4u);
    }
}

TEST_F(TileMaps, PartsThatAreNotDrawnAreSaidOncePerMap)
{
    // The cases below put each undrawn part into a map more than once where that is possible,
    // because a single one could not show that the line is logged just once.
    const std::string set = fx::tileset(1, "tiles.png");
    const std::string layer = "<layer name=\"g\" width=\"3\" height=\"2\">" + fx::data(kGids, "csv") + "</layer>";
    const std::string chunked = R"(<layer name="c" width="3" height="2"><data encoding="csv">
<chunk x="0" y="0" width="3" height="2">1,1,1,1,1,1</chunk></data></layer>)";
    const std::string zstd = R"(<layer name="z" width="3" height="2"><data encoding="base64" compression="zstd">KLUv/SAYwQAAAQ==</data></layer>)";
    const std::string sky = R"(<imagelayer name="sky"><image source="sky.png"/></imagelayer>)";
    const std::string animated =
        R"(<tile id="0"><animation><frame tileid="1" duration="100"/><frame tileid="0" duration="100"/></animation></tile>)";
    // Two objects with a gid and one without: the group is ordinary except for the two that refer
    // to tiles.
    const std::string tileObjects = R"(<objectgroup name="things"><object id="1" gid="2" x="0" y="8" width="16" height="8"/>
<object id="2" gid="3" x="16" y="8" width="16" height="8"/><object id="3" x="0" y="0"/></objectgroup>)";
    const struct {
        const char* what;
        std::string text;
        // Parts that are merely left undrawn still give a map. Layer data that cannot be read
        // refuses it.
        bool loads;
        // The line up to the map's path, which is added in the loop because it depends on the
        // temporary folder.
        std::string line;
    } cases[] = {
        {"image layers", fx::map("orthogonal", 3, 2, set + sky + layer + sky), true,
         "TMX: image layer 'sky' is not drawn in "},
        {"chunked data", fx::map("orthogonal", 3, 2, set + chunked, " infinite=\"1\""), false,
         "TMX: infinite maps (chunked layer data) are not read in "},
        {"zstd data", fx::map("orthogonal", 3, 2, set + zstd), false,
         "TMX: zstd-compressed layer data is not read in "},
        {"hexagonal 60-degree turns",
         fx::map("hexagonal", 3, 2, set + layer + layer, " hexsidelength=\"4\" staggeraxis=\"y\""), true,
         "TMX: hexagonal tiles turned by 60 degrees are not drawn in "},
        {"animated tiles", fx::map("orthogonal", 3, 2, fx::tileset(1, "tiles.png", animated + animated) + layer), true,
         "TMX: tile animations are not played (each tile shows its own picture) in "},
        {"tile objects", fx::map("orthogonal", 3, 2, set + layer + tileObjects + tileObjects), true,
         "TMX: tile objects (objects with a gid) are not drawn in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case overwrites the same file, so the path in the log is the same each time and
        // the text differs.
        const std::string file = folder.write("map.tmx", c.text);
        testing::internal::CaptureStdout();
        TMXTiledMap* map = TMXTiledMap::create(file);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(map != nullptr, c.loads) << out;
        const std::string line = c.line + file;
        const size_t first = out.find(line);
        EXPECT_NE(first, std::string::npos) << out;
        EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "said twice: " << out;
        // Data in a form that is not supported must be named as such and not also be reported as
        // damaged.
        EXPECT_EQ(out.find("bad tile data"), std::string::npos) << out;
    }
    // The turned tile keeps its gid and flags, and draws nothing.
    const std::string hex = fx::map("hexagonal", 3, 2, set + layer, " hexsidelength=\"4\" staggeraxis=\"y\"");
    TMXTiledMap* map = TMXTiledMap::createWithXML(hex, folder.path());
    ASSERT_NE(map, nullptr);
    TMXLayer* ground = map->getLayer("g");
    TMXTileFlags flags{};
    EXPECT_EQ(ground->getTileGIDAt(Vec2(1, 1), &flags), 4u);
    EXPECT_EQ(uint32_t(flags), D | H);
    // On a hexagonal map the diagonal bit stands for a turn by 60 degrees, so 4 | D | H is not
    // drawn, while a plain mirror such as 2 | H is.
    EXPECT_FALSE(ground->grid().drawn(4 | D | H));
    EXPECT_TRUE(ground->grid().drawn(2 | H));
    // The tile still has a sprite, but a hidden one, so code that asks for it gets an object and
    // not null.
    Sprite* turned = ground->getTileAt(Vec2(1, 1));
    ASSERT_NE(turned, nullptr);
    EXPECT_FALSE(turned->isVisible());
    // On other maps the diagonal bit is a flip, drawn as before.
    TMXTiledMap* plain = TMXTiledMap::createWithXML(mapText("csv"), folder.path());
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->getLayer("ground")->grid().drawn(4 | D | H));
}

// Finding a tile's sprite compares about one entry whatever the layer's size
// and the number of sprites already made: a map 16 times larger may not make
// a lookup more than twice the work.
TEST_F(TileMaps, TileSpritesAreFoundByPositionNotBySearch)
{
    // Returns the average number of entries compared per lookup for a square map of the given
    // side. Counting work instead of time keeps the result the same on a slow or busy machine.
    const auto workPerLookup = [this](int side) {
        const std::vector<uint32_t> gids(size_t(side) * size_t(side), 1);
        // The layer states no size of its own; the sprite count below shows that it takes the
        // map's.
        const std::string text = fx::map("orthogonal", side, side,
                                         fx::tileset(1, "tiles.png") + "<layer name=\"l\">" + fx::data(gids, "zlib") +
                                             "</layer>");
        TMXTiledMap* map = TMXTiledMap::createWithXML(text, folder.path());
        // ASSERT returns without a value and cannot be used in a lambda that returns a number, so
        // the null case leaves by hand. The 0 it returns then fails the lower bound at the end.
        EXPECT_NE(map, nullptr);
        if (!map)
            return 0.0;
        TMXLayer* layer = map->getLayer("l");
        // Every tile gets its sprite, then every tile is looked up and changed.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                layer->getTileAt(Vec2(float(x), float(y)));
        EXPECT_EQ(layer->getChildrenCount(), ssize_t(side) * side);
        // Read after all sprites exist, so making them is not counted.
        const uint64_t before = layer->grid().spriteLookupWork();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Each tile is looked up twice, once by getTileAt and once by setTileGID, which
                // has to find the sprite to update it. That is where the factor 2 in the division
                // comes from.
                EXPECT_NE(layer->getTileAt(Vec2(float(x), float(y))), nullptr);
                layer->setTileGID(2, Vec2(float(x), float(y)));
            }
        EXPECT_EQ(layer->getChildrenCount(), ssize_t(side) * side) << "the sprites were kept, not made again";
        // One more lookup after the loops. It adds a single call to 2,048 or more, far too little
        // to move the average towards the limit.
        EXPECT_EQ(layer->getTileAt(Vec2(3, 3))->getTextureRect().origin, Vec2(16, 0)) << "the sprite follows its gid";
        return double(layer->grid().spriteLookupWork() - before) / (2.0 * side * side);
    };
    // 32 x 32 is 1,024 tiles and 128 x 128 is 16,384. A search through the sprites would cost
    // about 16 times more per lookup on the larger map, so the limit of twice leaves a wide gap.
    const double small = workPerLookup(32), large = workPerLookup(128);
    // At least one comparison per lookup shows that the counter really runs; with 0 the second
    // check would mean nothing.
    EXPECT_GE(small, 1.0);
    EXPECT_LE(large, 2 * small) << "32 x 32: " << small << " per lookup, 128 x 128: " << large;
}

TEST_F(TileMaps, SpritesTakenOutOfTheLayerAreMadeAgain)
{
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapText("csv"), folder.path());
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    Sprite* first = layer->getTileAt(Vec2(0, 0));
    ASSERT_NE(first, nullptr);
    // Taken out through the general child interface and not through removeTileAt, so the gid
    // stays. The layer must then forget the sprite, or it would hand out one that is no longer its
    // child.
    layer->removeChild(first, true);
    Sprite* again = layer->getTileAt(Vec2(0, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getParent(), layer);
    EXPECT_EQ(layer->getChildrenCount(), 1);
    // This clears the gid as well, so no sprite is made on the next request until a new gid is
    // set.
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    layer->setTileGID(3, Vec2(0, 0));
    EXPECT_NE(layer->getTileAt(Vec2(0, 0)), nullptr);
    // Resizing drops the sprites at once, although tile (0, 0) keeps its gid 3 and gets a new
    // sprite when asked.
    layer->setLayerSize(Size(2, 2));
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_NE(layer->getTileAt(Vec2(0, 0)), nullptr) << "a resized layer makes its sprites anew";
}

TEST_F(TileMaps, MissingTileSetPictureIsLoggedWithTheFileThatNamedIt)
{
    const std::string layer = "<layer name=\"l\" width=\"1\" height=\"1\">" + fx::data({1}, "csv") + "</layer>";
    // This set gives no picture size, so the picture is already needed while the .tsx is read. The
    // message then has to name the .tsx and not the map.
    folder.write("sets/gone.tsx", R"(<tileset name="t" tilewidth="16" tileheight="8"><image source="../gone.png"/></tileset>)");
    const struct {
        const char* what;
        std::string map;
        // The path as it is joined, with ".." left in it, and the file whose text refers to the
        // picture.
        std::string picture, namer;
    } cases[] = {
        {"tile set in the map", fx::map("orthogonal", 1, 1, fx::tileset(1, "gone.png") + layer),
         folder.file("gone.png"), folder.file("map.tmx")},
        {".tsx without a picture size",
         fx::map("orthogonal", 1, 1, R"(<tileset firstgid="1" source="sets/gone.tsx"/>)" + layer),
         folder.file("sets/../gone.png"), folder.file("sets/gone.tsx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder.write("map.tmx", c.map);
        // Both map classes must behave alike, so each case runs once with either.
        for (bool experimental : {false, true}) {
            testing::internal::CaptureStdout();
            // Node is the common base that lets one pointer hold either class's layer. It stays
            // null whether the map itself is missing or just the layer.
            Node* layer = nullptr;
            if (experimental) {
                auto* map = experimental::TMXTiledMap::create(file);
                layer = map ? map->getLayer("l") : nullptr;
            } else {
                auto* map = TMXTiledMap::create(file);
                layer = map ? map->getLayer("l") : nullptr;
            }
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(layer, nullptr) << "the layer is left out";
            const std::string line = "Image: cannot load " + c.picture + " (named by " + c.namer + "): no such file";
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        }
    }
}

// A map without tile sets (objects only, or a layer whose gids are all 0)
// has no picture to load: nothing says one does not. A layer with tiles and
// no tile set to draw them is left out with that reason.
TEST_F(TileMaps, AMapWithoutTileSetsSaysNoPictureFailsToLoad)
{
    // An object group needs no picture, so finding it shows that the map was loaded whatever
    // became of its layer.
    const std::string objects = R"(<objectgroup name="spawns"><object id="1" x="8" y="8"/></objectgroup>)";
    const struct {
        const char* what;
        // Six zeros mean that nothing needs a tile set. A single gid of 2 is enough to make the
        // layer impossible to draw.
        std::vector<uint32_t> gids;
        const char* line;  // null: no line about the layer
    } cases[] = {
        {"empty layer", {0, 0, 0, 0, 0, 0}, nullptr},
        {"layer with tiles", {0, 2, 0, 0, 0, 0}, "TMX: layer l left out: the map has no tile set for its tiles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string layer =
            "<layer name=\"l\" width=\"3\" height=\"2\">" + fx::data(c.gids, "csv") + "</layer>";
        const std::string text = fx::map("orthogonal", 3, 2, layer + objects);
        for (bool experimental : {false, true}) {
            testing::internal::CaptureStdout();
            TMXObjectGroup* group = nullptr;
            if (experimental) {
                auto* map = experimental::TMXTiledMap::createWithXML(text, folder.path());
                group = map ? map->getObjectGroup("spawns") : nullptr;
            } else {
                auto* map = TMXTiledMap::createWithXML(text, folder.path());
                group = map ? map->getObjectGroup("spawns") : nullptr;
            }
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_NE(group, nullptr) << "the map loads";
            // Applies to both cases: the reason for a missing layer must not be given as a picture
            // that failed to load.
            EXPECT_EQ(out.find("does not load"), std::string::npos) << out;
            if (c.line) {
                EXPECT_NE(out.find(c.line), std::string::npos) << out;
            } else {
                // An empty layer is no problem worth a message, so the log must not mention it at
                // all.
                EXPECT_EQ(out.find("layer l"), std::string::npos) << out;
            }
        }
    }
}

TEST(Base64, DecodesAndRefuses)
{
    // Line breaks and spaces are skipped, and missing padding is accepted. A lone "T" carries 6
    // bits, less than one byte, so it is refused, as are padding before further letters, a
    // character outside the alphabet, and more padding than the last group can have.
    const struct {
        const char* text;
        const char* bytes; // null: refused
    } cases[] = {
        {"", ""},         {"TQ==", "M"},        {"TWE=", "Ma"},   {"TWFu", "Man"}, {" TW\nFu\n", "Man"},
        {"TWE", "Ma"},    {"T", nullptr},       {"TW=u", nullptr}, {"TW*u", nullptr}, {"TQ===", nullptr},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> out;
        // The cap of 100 bytes is far above any text in the table, so it plays no part in these
        // results.
        const bool ok = base64Decode(c.text, std::strlen(c.text), &out, 100);
        EXPECT_EQ(ok, c.bytes != nullptr) << c.text;
        if (c.bytes) {
            EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.text;
        }
    }
    std::vector<unsigned char> out;
    // Eight characters decode to 6 bytes, one more than the cap of 5. The output stays empty
    // instead of keeping the first five, so a caller never sees part of a result.
    EXPECT_FALSE(base64Decode("TWFuTWFu", 8, &out, 5)) << "past the cap";
    EXPECT_TRUE(out.empty());
}

} // namespace
