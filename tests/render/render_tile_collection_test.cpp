// Tile sets of single images (image collections) drawn on the real headless
// GL context, over a map and an external tile set written as the map editor
// writes them (1.9 and later): tiles that take a rectangle of a shared
// picture (x, y, width, height on <tile>), a tile that takes its whole
// picture and is taller than the map's cells, an id left unused, and
// rectangles past their pictures.
#include "captured_stdout.h"
#include "render_3d_fixture.h"

#include <string>

#include "temp_folder.h"
#include "tilemaps/ExperimentalTMX.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace {

class RenderTileCollection : public RenderFrame {
protected:
    void SetUp() override
    {
        RenderFrame::SetUp();
        folder.mkdirs("sets");
        // sheet.png: red | green over white | yellow, 8 x 8 each; post.png:
        // 8 x 16, cyan over magenta.
        ASSERT_TRUE(writePng(folder.file("sets/sheet.png"), 16, 16, [](int x, int y) {
            return y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kWhite : kYellow);
        }));
        ASSERT_TRUE(writePng(folder.file("sets/post.png"), 8, 16,
                             [](int, int y) { return y < 8 ? kCyan : kMagenta; }));
        folder.write("sets/objects.tsx", R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="objects" tilewidth="16" tileheight="16" tilecount="3" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0" x="8" y="0" width="8" height="8">
  <image width="16" height="16" source="sheet.png"/>
 </tile>
 <tile id="1" x="0" y="8" width="8" height="8">
  <image width="16" height="16" source="sheet.png"/>
 </tile>
 <tile id="3">
  <image width="8" height="16" source="post.png"/>
 </tile>
</tileset>
)");
        // Three by two cells of 8 x 8, the top row first: the green quarter,
        // nothing, nothing / the white quarter, nothing, the post.
        mapFile = folder.write("maps/yard.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" width="3" height="2" tilewidth="8" tileheight="8" infinite="0" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" source="../sets/objects.tsx"/>
 <layer id="1" name="things" width="3" height="2">
  <data encoding="csv">
1,0,0,
2,0,4
</data>
 </layer>
</map>
)");
    }

    TempFolder folder;
    std::string mapFile;
};

// At (10, 10), scale 2 from the map's lower left corner: cells 16 pixels
// wide, the green quarter over 10..26 x 26..42, the white one over
// 10..26 x 10..26, the post (two cells tall) over 42..58 x 10..42.
const std::initializer_list<Expected> kDrawn = {
    {18, 34, kGreen}, {18, 18, kWhite}, {34, 18, kBlue}, {34, 34, kBlue}, {50, 18, kMagenta}, {50, 34, kCyan},
    {60, 34, kBlue},  {50, 44, kBlue},
};

TEST_F(RenderTileCollection, EachTileDrawsFromItsRectangleOfItsPicture)
{
    testing::internal::CaptureStdout();
    TMXTiledMap* map = TMXTiledMap::create(mapFile);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(out.find("does not load"), std::string::npos) << out;
    TMXLayer* layer = map->getLayer("things");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTileSet()->getRectForGID(1), Rect(8, 0, 8, 8));
    EXPECT_EQ(layer->getTileSet()->getRectForGID(4), Rect(0, 0, 8, 16));
    map->setScale(2);
    map->setPosition(10, 10);
    scene->addChild(map);
    frame();
    saveFrame("tiles-collection");
    expectPixels(kDrawn);

    // A tile a script takes as a sprite shows its own picture, drawn by the
    // sprite alone.
    Sprite* post = layer->getTileAt(Vec2(2, 1));
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->getTextureRect(), Rect(0, 0, 8, 16));
    frame();
    expectPixels(kDrawn);
    post->setVisible(false);
    frame();
    expectPixels({{50, 18, kBlue}, {50, 34, kBlue}, {18, 34, kGreen}});
    map->removeFromParent();

    auto* experimental = experimental::TMXTiledMap::create(mapFile);
    ASSERT_NE(experimental, nullptr);
    experimental->setScale(2);
    experimental->setPosition(10, 10);
    scene->addChild(experimental);
    frame();
    expectPixels(kDrawn);
}

// A rectangle past its picture is cut to it: one a <tile> names past its
// 16 x 16 picture, and one that an <image> claiming 30000 x 30000 pixels
// gives an 8 x 16 picture. Each tile set says so once, and the tiles cover
// their cells and nothing more.
TEST_F(RenderTileCollection, RectanglesPastTheirPicturesAreCutToThem)
{
    const std::string file = folder.write("sets/past.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" width="3" height="2" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="named" tilewidth="8" tileheight="8" columns="0">
  <tile id="0" x="8" y="8" width="30000" height="30000"><image width="16" height="16" source="sheet.png"/></tile>
 </tileset>
 <tileset firstgid="2" name="claimed" tilewidth="8" tileheight="16" columns="0">
  <tile id="0"><image width="30000" height="30000" source="post.png"/></tile>
 </tileset>
 <layer name="named" width="3" height="2"><data encoding="csv">0,0,0,1,1,0</data></layer>
 <layer name="claimed" width="3" height="2"><data encoding="csv">0,0,0,0,0,2</data></layer>
</map>
)");
    CapturedStdout output;
    TMXTiledMap* map = TMXTiledMap::create(file);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLayer("named")->getTileSet()->getRectForGID(1), Rect(8, 8, 8, 8));
    map->setScale(2);
    map->setPosition(10, 10);
    scene->addChild(map);
    frame();
    frame();
    Sprite* post = map->getLayer("claimed")->getTileAt(Vec2(2, 1));
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->getTextureRect(), Rect(0, 0, 8, 16));
    const std::string out = output.take();
    saveFrame("tiles-collection-cut");
    // Yellow quarters over 10..42 x 10..26, the post over 42..58 x 10..42.
    expectPixels({{18, 18, kYellow}, {34, 18, kYellow}, {50, 18, kMagenta}, {50, 34, kCyan}, {18, 34, kBlue},
                  {34, 34, kBlue}, {60, 18, kBlue}, {18, 60, kBlue}, {90, 60, kBlue}});
    for (const std::string& line : {"TMX: tile set 'named': a tile's rectangle passes its 16 x 16 picture and is cut "
                                   "to it in " + file,
                                   "TMX: tile set 'claimed': a tile's rectangle passes its 8 x 16 picture and is cut "
                                   "to it in " + file}) {
        const size_t first = out.find(line);
        EXPECT_NE(first, std::string::npos) << out;
        EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "said twice: " << out;
    }
}

} // namespace
