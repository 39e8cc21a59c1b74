// Bitmap fonts as hostile or broken files come: a page picture that is
// missing, and a text line of very many words.
#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"
#include "thread_time.h"

#include "render_support.h"

using namespace cc;

namespace {

class BitmapFontFiles : public Render {
protected:
    void TearDown() override
    {
        BMFontConfiguration::purgeCache();
        Render::TearDown();
    }
    TempFolder folder;
};

std::string fontNaming(const std::string& page, const std::string& channels)
{
    return "info size=4\ncommon lineHeight=5 base=4" + channels + "\npage id=0 file=\"" + page +
           "\"\nchar id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5\n";
}

size_t countOf(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// Labels of fonts whose page is missing, over 60 frames: each font file says
// so once, and nothing is drawn.
TEST_F(BitmapFontFiles, AMissingPageIsLoggedOncePerFontAndDrawsNothing)
{
    // The page taken as it is, and a page whose glyphs the common line places
    // in a colour channel (read through its own path).
    const std::string fonts[] = {folder.write("plain.fnt", fontNaming("gone.png", "")),
                                 folder.write("channels.fnt", fontNaming("gone.png", " alphaChnl=4 redChnl=0"))};
    for (const std::string& font : fonts)
        for (int i = 0; i < 2; ++i) {
            Label* label = Label::createWithBMFont(font, "AAAA");
            ASSERT_NE(label, nullptr) << font;
            label->setScale(4);
            label->setPosition(float(20 + 40 * i), 32);
            scene->addChild(label);
        }
    testing::internal::CaptureStdout();
    for (int frames = 0; frames < 60; ++frames)
        frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(out, "gone.png"), 2u) << out;
    for (const std::string& font : fonts)
        EXPECT_EQ(countOf(out, "(named by " + font + ")"), 1u) << out;
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3)
            ASSERT_EQ(readPixel(x, y), kBlue) << "at " << x << ", " << y;
}

// A char line of n words without '=' before its pairs: read in time linear
// in the line's length, and the pairs after the words are still read. A word
// costs about 2 ns, so at 8,000 words a rescan of the words before, even at
// a hundredth of a nanosecond a word, already outweighs the reading and
// takes the ratio far past the bound. Copies of the whole line also show
// here: each fresh copy of the large one faults its pages in, which the
// small one, served from the heap, never pays.
TEST_F(BitmapFontFiles, ALineOfManyBareWordsIsReadInLinearTime)
{
    const auto fontWith = [&](const std::string& name, int words) {
        std::string line = "char";
        for (int i = 0; i < words; ++i)
            line += " w";
        return folder.write(name, "common lineHeight=5 base=4\n" + line +
                                      " id=65 x=1 y=2 width=3 height=4 xoffset=0 yoffset=0 xadvance=5\n");
    };
    const int n = 8000;
    const std::string small = fontWith("small.fnt", n);
    const std::string large = fontWith("large.fnt", kGrowthScale * n);
    auto reading = [](const std::string& path) {
        return [path] {
            BMFontConfiguration::purgeCache();
            ASSERT_NE(BMFontConfiguration::load(path), nullptr);
        };
    };
    auto config = BMFontConfiguration::load(large);
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->glyphs.count(65), 1u);
    EXPECT_EQ(config->glyphs.at(65).rect.size.height, 4.0f);
    EXPECT_EQ(config->glyphs.at(65).xAdvance, 5);
    const GrowthTimes times = bestGrowthTimes(3, reading(small), reading(large));
    EXPECT_LT(times.ratio(), kGrowthBound)
        << n << " words in " << times.small << " s, " << kGrowthScale * n << " in " << times.large << " s";
}

} // namespace
