// Labels, layers and particle systems from Lua, on small fixtures written per
// test: a bitmap font, a digit char map with its description, and two
// emitter files.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "LuaBasicConversions.h"
#include "renderer/FontFreeType.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "script_state.h"
#include "temp_folder.h"

namespace {

// Writes small font, char map and emitter files, passes their folder and a scene to Lua scripts as
// globals, and judges labels, layers and particles by how the scripts end. The scripted tests
// share one Lua state, so the fixture sets its globals anew before each. Emitter files come from
// one template whose duration is inserted as text, so it reaches the file exactly as given. The
// last test needs no Lua: it measures a label in C++ against the advances of the font it was made
// with.
std::string emitter(int total, const char* duration)
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>maxParticles</key><integer>)") +
           std::to_string(total) + R"(</integer>
  <key>particleLifespan</key><real>1</real>
  <key>duration</key><real>)" +
           duration + R"(</real>
  <key>emitterType</key><integer>0</integer>
  <key>gravityx</key><real>0</real><key>gravityy</key><real>-50</real>
  <key>speed</key><real>20</real><key>angle</key><real>90</real>
  <key>startColorRed</key><real>1</real><key>startColorAlpha</key><real>1</real>
  <key>startParticleSize</key><real>4</real><key>finishParticleSize</key><real>-1</real>
  <key>blendFuncSource</key><integer>1</integer><key>blendFuncDestination</key><integer>771</integer>
</dict></plist>)";
}

class TextAndEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font has A (65), B (66) and a space (32). The kerning pair shortens "AB": 7 - 1 + 8
        // = 14 units of advance, not 15.
        folder.write("bm.fnt", "info face=\"T\" size=-10 bold=0\n"
                               "common lineHeight=12 base=10 scaleW=16 scaleH=16 pages=1\n"
                               "page id=0 file=\"bm.png\"\n"
                               "chars count=3\n"
                               "char id=65 x=0 y=0 width=6 height=10 xoffset=0 yoffset=2 xadvance=7\n"
                               "char id=66 x=6 y=0 width=7 height=10 xoffset=0 yoffset=2 xadvance=8\n"
                               "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=3\n"
                               "kernings count=1\n"
                               "kerning first=65 second=66 amount=-1\n");
        // At 2 pixels an item, 16 x 2 pixels hold one row of 8 items. Counted from character 48
        // these are the digits 0 to 7.
        std::vector<unsigned char> pixels(16 * 2 * 4, 255);
        cc::Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 2, 8));
        ASSERT_TRUE(image.saveToFile(folder.file("digits.png"), false));
        folder.write("digits.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>version</key><integer>1</integer>
  <key>textureFilename</key><string>digits.png</string>
  <key>itemWidth</key><integer>2</integer><key>itemHeight</key><integer>2</integer>
  <key>firstChar</key><integer>48</integer>
</dict></plist>)");
        // The two emitters differ in duration alone: -1, in cocos2d the value for an emitter
        // without end, and 0.1 seconds, which is over well before a particle's lifespan of 1
        // second.
        folder.write("burst.plist", emitter(10, "-1"));
        folder.write("short.plist", emitter(10, "0.1"));
        lua_pushstring(L, (folder.path() + "/").c_str());
        lua_setglobal(L, "FIXTURES");
        // The Lua state is shared between tests, so each gets a new scene and finds no nodes that
        // an earlier script has added.
        push_lua_object<cc::Scene>(L, "cc.Scene", cc::Scene::create());
        lua_setglobal(L, "fresh_scene");
    }
    void TearDown() override
    {
        // Font descriptions and textures are cached beyond a single test; both caches are emptied
        // so that the next test does not meet this one's entries.
        cc::BMFontConfiguration::purgeCache();
        cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    }

    TempFolder folder;
    // Borrowed from the harness and used by other tests too, so the fixture does not close it.
    lua_State* L = lua_harness::scriptState();
};

TEST_F(TextAndEffects, Labels) { EXPECT_TRUE(lua_harness::runFile(L, "labels.lua")); }

TEST_F(TextAndEffects, LayersAndParticles) { EXPECT_TRUE(lua_harness::runFile(L, "layers_particles.lua")); }

TEST_F(TextAndEffects, DeprecatedLabels) { EXPECT_TRUE(lua_harness::runFile(L, "deprecated_labels.lua")); }

// A label's advances are the font's: the label's width of a line equals the
// sum of the FreeType advances of its characters.
TEST(LabelLayout, LineWidthIsTheSumOfTheFontsAdvances)
{
    // Plain ASCII, so bytes and code points are equal in number; the comparison of places.size()
    // with text.size() depends on that.
    const std::string text = "Layout, measured: 0123456789";
    cc::Label* label = cc::Label::createWithTTF(text, cc::FontFreeType::kDefaultFontFile, 18);
    ASSERT_NE(label, nullptr);
    // The same file and size as the label's, otherwise the advances would not be comparable.
    cc::FontFreeType* font = cc::FontFreeType::shared(cc::FontFreeType::kDefaultFontFile, 18);
    ASSERT_NE(font, nullptr);
    // FreeType advances are in 1/64 pixel: 704 stands for 11 pixels. The sum keeps the fractions.
    float sum = 0;
    for (unsigned long cp : cc::FontFreeType::codePoints(text))
        sum += static_cast<float>(font->advance(cp)) / 64.0f;
    // The content width is rounded up to a whole pixel, so a sum of 201.25 gives 202. The end of
    // the last letter, checked below, stays at the unrounded sum.
    EXPECT_FLOAT_EQ(label->getContentSize().width, std::ceil(sum));
    EXPECT_EQ(label->getContentSize().height, font->getLineHeight());
    const auto& places = label->getLetterPlaces();
    ASSERT_EQ(places.size(), text.size());
    EXPECT_FLOAT_EQ(places.back().x + places.back().advance, sum);
}

} // namespace
