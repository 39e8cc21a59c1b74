// TrueType labels and their font files, drawn on the real headless GL
// context and read back: a file written over while it is shown, marks that
// reach past the last advance, symbols and ASCII the label's font lacks,
// ink above a line's top and below its bottom, a new file given a removed
// file's inode.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "2d/Label.h"
#include "platform/FolderMoves.h"
#include "renderer/FontFreeType.h"

#include "render_support.h"
#include "temp_folder.h"

using namespace cc;

namespace {

const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const std::string kNoto = "/usr/share/fonts/truetype/noto/";
// Noto Sans Hebrew's 27 letters and nothing below U+0080, not even the
// space (data/make_hebrew_letters_only.py).
const std::string kHebrewLettersOnly = std::string(DORVANE_RENDER_DATA) + "/hebrew_letters_only.ttf";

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

template <int width, int height>
class PlacedLabels : public RenderAt<width, height> {
protected:
    // The label in red with its bottom left corner at (x, y), shown.
    Label* place(Label* label, float x, float y)
    {
        label->setTextColor(Color4B(255, 0, 0, 255));
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(x, y);
        this->scene->addChild(label);
        return label;
    }
};

class LabelFonts : public PlacedLabels<kWidth, kHeight> {};

TEST_F(LabelFonts, AFontFileWrittenOverWhileShownDrawsNewLettersFromTheBytesFirstRead)
{
    const std::string sans = FontFreeType::kDefaultFontFile;
    const struct {
        const char* name;
        std::string bytes;
        std::string drawsAs; // what a label made after the change draws in
    } cases[] = {{"cut to nothing", "", sans}, // the default face
                 {"another font's bytes", fileBytes(kDejaVuSerif), kDejaVuSerif}};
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
        place(Label::createWithTTF("Ag", c.drawsAs, 26), 2, 4);
        frame();
        const std::vector<unsigned char> expected = framePixels(kWidth, kHeight);
        EXPECT_TRUE(drawn == expected)
            << "the shown label draws as the font first read, the new one as the file now holds";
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

// The inked part of a frame: the size of the box around its ink and the
// pixels inside it, so that texts drawn at different heights compare.
struct InkBox {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

InkBox inkBox(const std::vector<unsigned char>& pixels, int width, int height)
{
    int left = width, right = -1, bottom = height, top = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (isInk(&pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4])) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
    InkBox box;
    if (right < 0)
        return box;
    box.width = right - left + 1;
    box.height = top - bottom + 1;
    for (int y = bottom; y <= top; ++y) {
        const auto row = pixels.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(y) * width + left) * 4);
        box.pixels.insert(box.pixels.end(), row, row + box.width * 4);
    }
    return box;
}

constexpr int kTextFrameWide = 256;
constexpr int kTextFrameTall = 176;
class LabelFallback : public PlacedLabels<kTextFrameWide, kTextFrameTall> {};

TEST_F(LabelFallback, AsciiTheLabelsFontLacksDrawsFromTheDefaultFacePixelForPixel)
{
    // Letters, digits, signs and spaces: the font has none of them.
    const char* const texts[] = {"HP 100", "Score: 10", "x = (a+b)/2;", "Wait... OK!"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Label* hebrew = Label::createWithTTF(text, kHebrewLettersOnly, 24);
        if (!hebrew) {
            ADD_FAILURE() << "no label in " << kHebrewLettersOnly;
            continue;
        }
        place(hebrew, 8, 40);
        frame();
        const InkBox drawn = inkBox(framePixels(kTextFrameWide, kTextFrameTall), kTextFrameWide, kTextFrameTall);
        const float width = hebrew->getContentSize().width;
        hebrew->removeFromParent();

        Label* inDefault = place(Label::createWithTTF(text, FontFreeType::kDefaultFontFile, 24), 8, 40);
        frame();
        const InkBox expected = inkBox(framePixels(kTextFrameWide, kTextFrameTall), kTextFrameWide, kTextFrameTall);
        EXPECT_EQ(width, inDefault->getContentSize().width) << "advanced as the default face advances, spaces too";
        EXPECT_GT(expected.width, 40);
        EXPECT_EQ(drawn.width, expected.width);
        EXPECT_EQ(drawn.height, expected.height);
        EXPECT_TRUE(drawn.pixels == expected.pixels) << "drawn as the default face draws it, not as boxes";
        inDefault->removeFromParent();
    }
}

// The rows of a frame, top first, '#' where a pixel holds ink.
std::vector<std::string> inkRows(const std::vector<unsigned char>& pixels, int width, int height)
{
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (isInk(&pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]))
                rows[static_cast<size_t>(height - 1 - y)][static_cast<size_t>(x)] = '#';
    return rows;
}

// The rows FreeType itself inks for the lines at the pixel size, in a frame
// of width x height, top first: each glyph's rendered bitmap at its pen from
// `left`, on a baseline the face's ascender below its line's top; the first
// line's top at row `top`, the next `lineHeight` rows lower.
std::vector<std::string> freeTypeInkRows(const std::string& font, const std::vector<std::string>& lines,
                                         int pixels, int left, int top, int lineHeight, int width, int height)
{
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {"no FreeType"};
    if (FT_New_Face(library, font.c_str(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
        for (size_t l = 0; l < lines.size(); ++l) {
            const int baseline = top + static_cast<int>(l) * lineHeight + ascender;
            long pen = 0; // 26.6
            for (unsigned long cp : FontFreeType::codePoints(lines[l])) {
                if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0)
                    continue;
                const FT_GlyphSlot g = face->glyph;
                const int x0 = left + static_cast<int>(std::lround(static_cast<double>(pen) / 64.0)) + g->bitmap_left;
                for (int row = 0; row < static_cast<int>(g->bitmap.rows); ++row)
                    for (int col = 0; col < static_cast<int>(g->bitmap.width); ++col) {
                        const int x = x0 + col, y = baseline - g->bitmap_top + row;
                        if (g->bitmap.buffer[row * g->bitmap.pitch + col] != 0 && x >= 0 && x < width && y >= 0 &&
                            y < height)
                            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
                    }
                pen += g->advance.x;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return rows;
}

// How many of the rows [from, to) hold ink.
int inkedRows(const std::vector<std::string>& rows, int from, int to)
{
    int count = 0;
    for (int y = std::max(from, 0); y < std::min(to, static_cast<int>(rows.size())); ++y)
        count += rows[static_cast<size_t>(y)].find('#') != std::string::npos;
    return count;
}

// The rows that differ, each as "row N: drawn / expected", empty when none.
std::string differingRows(const std::vector<std::string>& drawn, const std::vector<std::string>& expected)
{
    std::string out;
    for (size_t y = 0; y < std::max(drawn.size(), expected.size()); ++y) {
        const std::string a = y < drawn.size() ? drawn[y] : "", b = y < expected.size() ? expected[y] : "";
        if (a != b)
            out += "row " + std::to_string(y) + ":\n  drawn    " + a + "\n  FreeType " + b + "\n";
    }
    return out;
}

TEST_F(LabelFallback, InkAboveTheFirstLineAndBelowTheLastIsDrawnWhereFreeTypePlacesIt)
{
    // Capital Vietnamese in the default face reaches above its ascent by
    // 2, 5 and 7 rows at 24, 48 and 64 px; descenders reach below a line
    // height set to the ascent.
    const std::string sans = FontFreeType::kDefaultFontFile;
    const std::string capitals = "\xe1\xba\xa4 \xe1\xba\xaa \xe1\xbb\x96"; // A circumflex acute, A circumflex tilde, O circumflex tilde
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int pixels;
        int lineHeight; // 0: the font's
        int above, below;
    } cases[] = {
        {"capitals at 24 px", {capitals}, 24, 0, 2, 0},
        {"capitals at 48 px", {capitals}, 48, 0, 5, 0},
        {"capitals at 64 px", {capitals}, 64, 0, 7, 0},
        {"descenders under a line height of the ascent", {"gjpy"}, 48, 45, 0, 10},
        {"capitals over descenders, line height of the ascent", {capitals, "gjpy"}, 48, 45, 5, 10},
    };
    constexpr int kLeft = 8, kBottom = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const std::string& line : c.lines)
            text += (text.empty() ? "" : "\n") + line;
        Label* label = place(Label::createWithTTF(text, sans, static_cast<float>(c.pixels)), kLeft, kBottom);
        if (c.lineHeight > 0)
            label->setLineHeight(static_cast<float>(c.lineHeight));
        frame();
        const std::vector<std::string> drawn =
            inkRows(framePixels(kTextFrameWide, kTextFrameTall), kTextFrameWide, kTextFrameTall);
        const int lineHeight = static_cast<int>(label->getLineHeight());
        const int contentHigh = static_cast<int>(label->getContentSize().height);
        EXPECT_EQ(contentHigh, lineHeight * static_cast<int>(c.lines.size())) << "the lines' height, no more";
        // Rows from the frame's top: the label's top, then its bottom.
        const int top = kTextFrameTall - kBottom - contentHigh, bottom = kTextFrameTall - kBottom;
        const std::vector<std::string> placed = freeTypeInkRows(sans, c.lines, c.pixels, kLeft, top, lineHeight,
                                                                kTextFrameWide, kTextFrameTall);
        EXPECT_EQ(inkedRows(placed, 0, top), c.above) << "FreeType's rows above the first line";
        EXPECT_EQ(inkedRows(placed, bottom, kTextFrameTall), c.below) << "FreeType's rows below the last line";
        EXPECT_EQ(inkedRows(drawn, 0, top), c.above) << "drawn above the first line";
        EXPECT_EQ(inkedRows(drawn, bottom, kTextFrameTall), c.below) << "drawn below the last line";
        EXPECT_EQ(differingRows(drawn, placed), "");
        label->removeFromParent();
    }
}


TEST_F(LabelFonts, ANewFontFileGivenARemovedFilesInodeDrawsInItsOwnFace)
{
    const std::string sans = FontFreeType::kDefaultFontFile;
    const std::string text = "Hello WWW";
    TempFolder folder;
    // The file system hands a freed inode to a file made after; another
    // process making files may take it first, so try a few times.
    std::string serif;
    for (int attempt = 0; attempt < 20 && serif.empty(); ++attempt) {
        const std::string first = folder.write("a" + std::to_string(attempt) + ".ttf", fileBytes(sans));
        Label* shown = place(Label::createWithTTF(text, first, 20), 2, 36);
        ASSERT_NE(shown, nullptr);
        frame();
        struct stat before, after;
        ASSERT_EQ(::stat(first.c_str(), &before), 0);
        std::remove(first.c_str()); // the label stays shown
        const std::string second = folder.write("b.ttf", fileBytes(kDejaVuSerif));
        ASSERT_EQ(::stat(second.c_str(), &after), 0);
        if (after.st_ino == before.st_ino && after.st_dev == before.st_dev)
            serif = second;
        else
            std::remove(second.c_str());
    }
    if (serif.empty())
        GTEST_SKIP() << "the file system gave the new font file another inode each time";
    scene->removeAllChildren();
    place(Label::createWithTTF(text, serif, 20), 2, 4);
    frame();
    const std::vector<unsigned char> drawn = framePixels(kWidth, kHeight);
    scene->removeAllChildren();
    place(Label::createWithTTF(text, kDejaVuSerif, 20), 2, 4);
    frame();
    const std::vector<unsigned char> expected = framePixels(kWidth, kHeight);
    EXPECT_EQ(inkColumns(drawn, kWidth, kHeight), inkColumns(expected, kWidth, kHeight))
        << "drawn as the serif file it now is";
    EXPECT_TRUE(drawn == expected) << "drawn as the serif file it now is";
    scene->removeAllChildren();
    frame();
}

// An update under way that renames a new version over a font file: a label
// made meanwhile draws in the version the update puts there, though the
// disk still holds the old one at the path.
TEST_F(LabelFonts, AFontIsTheFileAnUpdateUnderWayLeavesAtItsPath)
{
    const std::string text = "Hello WWW";
    TempFolder folder;
    const std::string path = folder.write("fonts/title.ttf", fileBytes(FontFreeType::kDefaultFontFile));
    folder.write("staged/fonts/title.ttf", fileBytes(kDejaVuSerif));
    FolderMoves moves;
    moves.folder = folder.path() + "/./";
    moves.stagedFolder = "staged/";
    moves.renames["fonts/title.ttf"] = "staged/fonts/title.ttf";
    beginFolderMoves(moves);
    place(Label::createWithTTF(text, path, 20), 2, 4);
    frame();
    const std::vector<unsigned char> drawn = framePixels(kWidth, kHeight);
    endFolderMoves(moves.folder);
    scene->removeAllChildren();
    place(Label::createWithTTF(text, kDejaVuSerif, 20), 2, 4);
    frame();
    const std::vector<unsigned char> expected = framePixels(kWidth, kHeight);
    EXPECT_EQ(inkColumns(drawn, kWidth, kHeight), inkColumns(expected, kWidth, kHeight))
        << "drawn in the face the disk holds, not the one the update puts there";
    scene->removeAllChildren();
    frame();
}

} // namespace
