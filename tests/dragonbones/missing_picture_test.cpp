// A picture that another file names and that does not load is logged with
// its path and the file that named it, by every reader that loads one (the
// tile maps' readers are tried in tests/engine/tilemap_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "2d/Label.h"
#include "2d/ParticleSystem.h"
#include "2d/SpriteFrameCache.h"
#include "Factory.h"
#include "temp_folder.h"

namespace {

// Hands five readers a file that names gone.png, a picture the test never writes, and checks what
// each one logs. Building the case table writes all five files, with this helper wrapping the
// plist bodies in their XML shell. The loop then runs one loader at a time with stdout captured
// and searches the text for the expected line.
std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

TEST(MissingPicture, IsLoggedWithThePathAndTheFileThatNamedIt)
{
    // Declared before the table, whose initializers write through it, and needed until the last
    // loader has read its file.
    TempFolder folder;
    const struct {
        const char* what;
        std::string file;
        std::function<void(const std::string&)> load;
    } cases[] = {
        {"DragonBones atlas",
         folder.write("hero_tex.json", R"({"name":"hero","imagePath":"gone.png","SubTexture":[
             {"name":"a","x":0,"y":0,"width":2,"height":2}]})"),
         [](const std::string& file) {
             dragonBones::CCFactory factory;
             factory.loadTextureAtlasData(file, "hero");
         }},
        {"sprite sheet",
         folder.write("sheet.plist", plist("<key>frames</key><dict/><key>metadata</key><dict><key>format</key>"
                                           "<integer>2</integer><key>textureFileName</key><string>gone.png</string>"
                                           "</dict>")),
         [](const std::string& file) { cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(file); }},
        {"particle system",
         folder.write("fire.plist", plist("<key>maxParticles</key><integer>10</integer><key>textureFileName</key>"
                                          "<string>gone.png</string>")),
         [](const std::string& file) { cc::ParticleSystemQuad::create(file); }},
        {"bitmap font",
         folder.write("font.fnt", "info size=4\ncommon lineHeight=5 base=4\npage id=0 file=\"gone.png\"\n"),
         [](const std::string& file) {
             auto config = cc::BMFontConfiguration::load(file);
             // A failed ASSERT returns from this lambda only, so the loop still ends the capture
             // and checks the log.
             ASSERT_NE(config, nullptr);
             // The missing picture costs the font its texture, not the whole configuration.
             EXPECT_EQ(config->pageTexture(), nullptr);
         }},
        {"char map",
         folder.write("digits.plist", plist("<key>textureFilename</key><string>gone.png</string><key>itemWidth</key>"
                                            "<integer>4</integer><key>itemHeight</key><integer>4</integer>"
                                            "<key>firstChar</key><integer>48</integer>")),
         [](const std::string& file) { cc::Label::createWithCharMap(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a capture of its own, so a line logged by an earlier reader cannot satisfy
        // a later one.
        testing::internal::CaptureStdout();
        c.load(c.file);
        const std::string out = testing::internal::GetCapturedStdout();
        // The files name a bare gone.png, but the log must give it inside the folder of the file
        // that named it.
        const std::string line =
            "Image: cannot load " + folder.file("gone.png") + " (named by " + c.file + "): no such file";
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        // Fails even if the right line is there too, so a reader may not add a second, nameless
        // report.
        EXPECT_EQ(out.find("(no name)"), std::string::npos) << out;
    }
    cc::BMFontConfiguration::purgeCache();
}

} // namespace
