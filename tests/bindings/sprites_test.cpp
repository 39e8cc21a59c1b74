// Sprites, frames, textures, the texture cache, render textures and drawing
// nodes from Lua, on a small PNG sheet and its frame list written per test.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <tolua++.h>

#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/DrawNode.h"
#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "script_state.h"
#include "temp_folder.h"

namespace {

using lua_harness::FreshStack;

// An 8 x 4 sheet: the left half red, the right half blue, and its frame
// list (format 2): "left.png" untrimmed, "right.png" rotated and trimmed.
void writeSheet(const TempFolder& folder)
{
    // Four bytes a pixel, 128 in all. The vector starts zeroed, which is why the loop never sets
    // the green byte.
    std::vector<unsigned char> pixels(8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Rows lie one after the other: pixel (5, 1) starts at byte (1 * 8 + 5) * 4 = 52.
            unsigned char* p = &pixels[(y * 8 + x) * 4];
            p[0] = x < 4 ? 255 : 0;
            p[2] = x < 4 ? 0 : 255;
            p[3] = 255;
        }
    cc::Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 4, 8));
    ASSERT_TRUE(image.saveToFile(folder.file("sheet.png"), false));
    folder.write("sheet.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>left.png</key><dict>
      <key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/><key>sourceSize</key><string>{4,4}</string></dict>
    <key>right.png</key><dict>
      <key>frame</key><string>{{4,0},{3,4}}</string><key>offset</key><string>{1,0}</string>
      <key>rotated</key><true/><key>sourceSize</key><string>{6,4}</string></dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer>
    <key>textureFileName</key><string>sheet.png</string></dict>
</dict></plist>)");
}

// Gives each test its own folder, sheet and Lua state. The caches and the writable path belong to
// process-wide objects instead, so they are set or emptied around each test.
class Sprites : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeSheet(folder);
        cc::FileUtils::getInstance()->setWritablePath(folder.path() + "/");
        lua_pushstring(stack.state(), (folder.path() + "/").c_str());
        lua_setglobal(stack.state(), "FIXTURES");
    }
    void TearDown() override
    {
        // Every test writes its sheet under the same names. Frames or textures left in the caches
        // could be found by the next test in place of its own.
        cc::SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        cc::Director::getInstance()->getTextureCache()->removeAllTextures();
        cc::FileUtils::getInstance()->setWritablePath("");
    }

    // Members are destroyed in reverse order and after TearDown, so the folder outlasts both the
    // Lua state and the writable path that points into it.
    TempFolder folder;
    FreshStack stack;
};

TEST_F(Sprites, ScriptCases)
{
    EXPECT_TRUE(lua_harness::runFile(stack.state(), "sprites.lua"));
    // The render texture's file holds its clear colour.
    cc::Image shot;
    // The script has to save shot.png first: SetUp made this folder the writable path, and the
    // file is read back from there.
    ASSERT_TRUE(shot.initWithImageFile(folder.file("shot.png")));
    ASSERT_EQ(shot.getWidth(), 4);
    // Looks at the first pixel's colour bytes only, which have to be pure red.
    const unsigned char* p = shot.getData();
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
}

// The drawing lists from Lua, read back from the node's primitives.
TEST_F(Sprites, DrawingListsKeepWhatTheyDrew)
{
    lua_State* L = stack.state();
    // node is a global so that it can still be fetched once the chunk has ended; the locals are
    // gone by then. Five of the ten draw calls leave a primitive, and the others must add nothing,
    // not even an empty one.
    ASSERT_TRUE(lua_harness::runString(L, R"(
        node = cc.DrawNode:create()
        local red = {r = 1, g = 0, b = 0, a = 1}
        local square = {{x = 0, y = 0}, {x = 4, y = 0}, {x = 4, y = 4}, {x = 0, y = 4}}
        node:drawPoly(square, 3, true, red)             -- the triangle of the first three
        node:drawPolygon(square, "4", red, 2, red)      -- a numeric count
        node:drawPolygon(square, -1, red, 2, red)       -- 2^32 - 1 as for the others: nothing
        node:drawSolidPoly(square, 9, red)              -- longer than the table: nothing
        node:drawSolidPoly(square, -1, red)             -- 2^32 - 1: nothing, nothing allocated
        node:drawSolidPoly({{x = 1}, 5}, 2, red)        -- a non-table element: nothing
        node:drawPoints(square, 2, 5, red)              -- with a point size
        node:drawPoly(square, 2, "yes", red)            -- a failed boolean: nothing
        node:drawCatmullRom(square, 4, red)
        node:drawSolidCircle({x = 0, y = 0}, 1, 0, 4294967295, red)  -- segments capped
        test_done()
    )"));
    lua_getglobal(L, "node");
    // tolua_tousertype returns an untyped pointer, so the cast relies on node having come from
    // cc.DrawNode:create(). After the pop the global still refers to the object.
    auto* node = static_cast<cc::DrawNode*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(node, nullptr);
    const auto& drawn = node->getPrimitives();
    // Primitives are listed in call order with the ignored calls leaving no gap, so the index 2
    // below is drawPoints, the seventh call.
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].kind, "Poly");
    ASSERT_EQ(drawn[0].points.size(), 3u);
    EXPECT_TRUE(drawn[0].closed);
    // A count of 3 takes (0, 0), (4, 0) and (4, 4) and leaves out the fourth corner, so the last
    // point is (4, 4).
    EXPECT_EQ(drawn[0].points[2], cc::Vec2(4, 4));
    EXPECT_EQ(drawn[1].kind, "Polygon");
    EXPECT_EQ(drawn[1].points.size(), 4u);
    EXPECT_FLOAT_EQ(drawn[1].width, 2.0f);
    EXPECT_EQ(drawn[2].kind, "Points");
    // For points, the width field carries the point size given in the call.
    EXPECT_FLOAT_EQ(drawn[2].width, 5.0f);
    EXPECT_EQ(drawn[3].kind, "CatmullRom");
    // The curve through four corners is kept as five points, running from the first corner to the
    // last one without closing.
    EXPECT_EQ(drawn[3].points.size(), 5u);
    EXPECT_EQ(drawn[3].points.front(), cc::Vec2(0, 0));
    EXPECT_EQ(drawn[3].points.back(), cc::Vec2(0, 4));
    EXPECT_EQ(drawn[4].kind, "SolidCircle");
    // The script asks for 2^32 - 1 segments; the cap keeps the list at 4096 points.
    EXPECT_EQ(drawn[4].points.size(), 4096u);
}

// Textures enter in the order used, old, middle, new. With a limit of two, the retained one is
// passed over although it is the oldest, and old and middle go, which brings the total from 4 MB
// to 2 MB.
TEST_F(Sprites, CheckReleaseTexDropsUnusedTexturesOldestFirst)
{
    cc::TextureCache* cache = cc::Director::getInstance()->getTextureCache();
    cc::Image image; // 512 x 512 RGBA: 1 MB a texture
    std::vector<unsigned char> pixels(512 * 512 * 4, 255);
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 512, 512, 8));
    // The extra reference marks this texture as in use, since the other three are held by the
    // cache alone. It is given back at the end of the test.
    cache->addImage(&image, "used")->retain();
    cache->addImage(&image, "old");
    cache->addImage(&image, "middle");
    cache->addImage(&image, "new");
    // The total is in bytes, 512 * 512 * 4 = 1048576 a texture, while setMaxMem below counts in
    // megabytes.
    EXPECT_EQ(cache->getTotalMem(), 4 * 1048576);
    cache->checkReleaseTex(); // no limit: nothing goes
    EXPECT_EQ(cache->getTextureCount(), 4u);
    cache->setMaxMem(2);
    cache->checkReleaseTex();
    EXPECT_EQ(cache->getTextureCount(), 2u);
    EXPECT_NE(cache->getTextureForKey("used"), nullptr);
    EXPECT_NE(cache->getTextureForKey("new"), nullptr);
    cache->setMaxMem(0);
    cc::Texture2D* used = cache->getTextureForKey("used");
    cache->setMaxMem(-5); // no limit either
    cache->checkReleaseTex();
    EXPECT_EQ(cache->getTextureCount(), 2u);
    // Balances the retain above; without it the texture would outlive the removal of all textures
    // in TearDown.
    used->release();
}

} // namespace
