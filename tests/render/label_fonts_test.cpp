// TrueType labels and their font files, drawn on the real headless GL
// context and read back: a file written over while it is shown, marks that
// reach past the last advance, symbols the label's font lacks.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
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
const std::string kNoto = "/usr/share/fonts/truetype/noto/";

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

// The columns of a frame of the given size that hold ink ('#'), as text.
std::string inkColumns(const std::vector<unsigned char>& pixels, int width, int height)
{
    std::string columns(static_cast<size_t>(width), '.');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (isInk(&pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]))
                columns[static_cast<size_t>(x)] = '#';
    return columns;
}

// The columns FreeType itself inks for the text at the pixel size, each
// glyph at its pen from the left (its rendered bitmap, no shaping), moved
// right by `left`, in a frame `width` wide.
std::string freeTypeInkColumns(const std::string& font, const std::string& text, int pixels, int left, int width)
{
    std::string columns(static_cast<size_t>(width), '.');
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return "no FreeType";
    if (FT_New_Face(library, font.c_str(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        long pen = 0; // 26.6
        for (unsigned long cp : FontFreeType::codePoints(text)) {
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            const int x0 = left + static_cast<int>(std::lround(static_cast<double>(pen) / 64.0)) + g->bitmap_left;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col)
                    if (g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] != 0 &&
                        x0 + static_cast<int>(col) >= 0 && x0 + static_cast<int>(col) < width)
                        columns[static_cast<size_t>(x0) + col] = '#';
            pen += g->advance.x;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return columns;
}

constexpr int kWideFrame = 224;
constexpr int kTallFrame = 128;
class LabelMarks : public RenderAt<kWideFrame, kTallFrame> {};

TEST_F(LabelMarks, MarksAtALabelsEndDrawWhereFreeTypePlacesThem)
{
    // The last mark takes no advance and its ink reaches past the label's
    // content width.
    const struct {
        const char* name;
        std::string font;
        const char* text;
    } cases[] = {
        {"Arabic noon and kasra", kNoto + "NotoSansArabic-Regular.ttf", "\xd9\x86\xd9\x90"},
        {"Arabic kitabu", kNoto + "NotoSansArabic-Regular.ttf", "\xd9\x83\xd8\xaa\xd8\xa7\xd8\xa8\xd9\x8f"},
        {"Hebrew lekha", kNoto + "NotoSansHebrew-Regular.ttf", "\xd7\x9c\xd6\xb0\xd7\x9a\xd6\xb8"},
        {"decomposed Vietnamese thu with horn", kNoto + "NotoSans-Regular.ttf", "thu\xcc\x9b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = Label::createWithTTF(c.text, c.font, 48);
        ASSERT_NE(label, nullptr) << c.font << " (fonts-noto-core)";
        label->setTextColor(Color4B(255, 0, 0, 255));
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(8, 8);
        scene->addChild(label);
        frame();
        const std::string drawn = inkColumns(framePixels(kWideFrame, kTallFrame), kWideFrame, kTallFrame);
        const std::string placed = freeTypeInkColumns(c.font, c.text, 48, 8, kWideFrame);
        const size_t last = placed.find_last_of('#');
        ASSERT_NE(last, std::string::npos);
        EXPECT_GT(static_cast<float>(last), 8 + label->getContentSize().width)
            << "the mark reaches past the content width";
        EXPECT_EQ(drawn, placed);
        label->removeFromParent();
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
