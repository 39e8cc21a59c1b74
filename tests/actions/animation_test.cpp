// Animations from Lua on a three-frame sheet written per test: Animate
// switching a sprite's frames over frames of the main loop, and animation
// files of both formats through the animation cache. FIXTURES names the
// folder; test_scene is the running scene.
#include "2d/AnimationCache.h"
#include "2d/Director.h"
#include "2d/SpriteFrameCache.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "script_state.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace {

// A 12 x 4 sheet of three 4 x 4 frames "a.png", "b.png", "c.png" (loaded
// into the sprite-frame cache before each script); an
// animation file of format 2 naming the sheet and one of format 1 using the
// frames already loaded.
void writeFixtures(const TempFolder& folder)
{
    std::vector<unsigned char> pixels(12 * 4 * 4, 255);
    cc::Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 12, 4, 8));
    folder.mkdirs("anim");
    ASSERT_TRUE(image.saveToFile(folder.file("anim/sheet.png"), false));
    std::string frames;
    for (int i = 0; i < 3; ++i)
        frames += "<key>" + std::string(1, static_cast<char>('a' + i)) + ".png</key><dict><key>frame</key><string>{{" +
                  std::to_string(i * 4) + ",0},{4,4}}</string><key>offset</key><string>{0,0}</string>"
                  "<key>rotated</key><false/><key>sourceSize</key><string>{4,4}</string></dict>";
    folder.write("anim/sheet.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" +
                                         frames +
                                         "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                                         "<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>");
    folder.write("anim/walk.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
  <key>animations</key><dict>
    <key>walk</key><dict>
      <key>delayPerUnit</key><real>0.1</real><key>loops</key><integer>2</integer>
      <key>restoreOriginalFrame</key><true/>
      <key>frames</key><array>
        <dict><key>spriteframe</key><string>a.png</string><key>delayUnits</key><integer>1</integer></dict>
        <dict><key>spriteframe</key><string>b.png</string><key>delayUnits</key><integer>2</integer>
          <key>notification</key><dict><key>step</key><string>left</string></dict></dict>
        <dict><key>spriteframe</key><string>missing.png</string><key>delayUnits</key><integer>1</integer></dict>
      </array></dict>
  </dict>
  <key>properties</key><dict><key>format</key><integer>2</integer>
    <key>spritesheets</key><array><string>sheet.plist</string></array></dict>
</dict></plist>)");
    folder.write("anim/old.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
  <key>animations</key><dict>
    <key>blink</key><dict><key>delay</key><real>0.25</real>
      <key>frames</key><array><string>c.png</string><string>a.png</string></array></dict>
    <key>ghost</key><dict><key>delay</key><real>0.25</real>
      <key>frames</key><array><string>nothing.png</string></array></dict>
  </dict>
</dict></plist>)");
}

class Animations : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFixtures(folder);
        cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(folder.file("anim/sheet.plist"));
        L = lua_harness::scriptState();
        lua_pushstring(L, (folder.path() + "/").c_str());
        lua_setglobal(L, "FIXTURES");
        lua_harness::setTestScene(L);
    }
    void TearDown() override
    {
        cc::AnimationCache::getInstance()->removeAllAnimation();
        cc::SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    }

    TempFolder folder;
    lua_State* L = nullptr;
};

TEST_F(Animations, ScriptCases) { EXPECT_TRUE(lua_harness::runFile(L, "animation.lua")); }

} // namespace
