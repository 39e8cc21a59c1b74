// TrueType labels and their font files, drawn on the real headless GL
// context and read back: a file written over while it is shown, symbols the
// label's font lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"

#include "render_support.h"
#include "temp_folder.h"

using namespace cc;

namespace {

const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every pixel of a width x height frame, bottom row first.
std::vector<unsigned char> framePixels(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

bool isInk(const unsigned char* p) { return !(p[0] == 0 && p[1] == 0 && p[2] == 255); }

class LabelFonts : public Render {
protected:
    // The label in red with its bottom left corner at (x, y), shown.
    Label* place(Label* label, float x, float y)
    {
        label->setTextColor(Color4B(255, 0, 0, 255));
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(x, y);
        scene->addChild(label);
        return label;
    }
};

TEST_F(LabelFonts, AFontFileWrittenOverWhileShownDrawsNewLettersFromTheBytesFirstRead)
{
    const std::string sans = FontFreeType::kDefaultFontFile;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"cut to nothing", ""}, {"another font's bytes", fileBytes(kDejaVuSerif)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string copy = folder.write("title.ttf", fileBytes(sans));
        Label* shown = place(Label::createWithTTF("Hello", copy, 16), 2, 36);
        ASSERT_NE(shown, nullptr);
        frame();
        // Written over in place, as a game saving a download over it does.
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << c.bytes;
        // New letters, and a new size of the same file.
        shown->setString("QWXZ jkv");
        Label* other = place(Label::createWithTTF("Ag", copy, 26), 2, 4);
        ASSERT_NE(other, nullptr);
        frame();
        const std::vector<unsigned char> drawn = framePixels(kWidth, kHeight);
        shown->removeFromParent();
        other->removeFromParent();

        place(Label::createWithTTF("QWXZ jkv", sans, 16), 2, 36);
        place(Label::createWithTTF("Ag", sans, 26), 2, 4);
        frame();
        const std::vector<unsigned char> expected = framePixels(kWidth, kHeight);
        EXPECT_TRUE(drawn == expected) << "drawn as the font first read draws them";
        scene->removeAllChildren();
        frame(); // the labels' fonts go at the end of it
    }
}

// The covered pixels of the frame, moved so that the leftmost and lowest
// lie at 0.
std::vector<std::pair<int, int>> inkShape(const std::vector<unsigned char>& pixels)
{
    std::vector<std::pair<int, int>> points;
    int left = kWidth, bottom = kHeight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (isInk(&pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4])) {
                points.emplace_back(x, y);
                left = std::min(left, x);
                bottom = std::min(bottom, y);
            }
    for (auto& [x, y] : points)
        x -= left, y -= bottom;
    return points;
}

TEST_F(LabelFonts, SymbolsTheLabelsFontLacksDrawFromTheDefaultFace)
{
    // DejaVu Serif has neither a snowflake (U+2744) nor a check mark
    // (U+2713); the default face has both.
    const std::string symbols = "\xe2\x9d\x84\xe2\x9c\x93";
    Label* serif = place(Label::createWithTTF(symbols, kDejaVuSerif, 24), 4, 8);
    ASSERT_NE(serif, nullptr);
    frame();
    const auto drawn = inkShape(framePixels(kWidth, kHeight));
    const float width = serif->getContentSize().width;
    serif->removeFromParent();

    Label* inDefault = place(Label::createWithTTF(symbols, FontFreeType::kDefaultFontFile, 24), 4, 8);
    frame();
    const auto expected = inkShape(framePixels(kWidth, kHeight));
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(width, inDefault->getContentSize().width) << "advanced as the default face advances";
    EXPECT_TRUE(drawn == expected) << "drawn as the default face draws them, not as boxes";
}

} // namespace
