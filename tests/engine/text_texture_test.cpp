// Text measured and drawn with FreeType, and text textures as real GL
// textures in the headless context.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "2d/headless/GLViewImpl.h"
#include "renderer/FontFreeType.h"
#include "renderer/Texture2D.h"

using namespace cc;

namespace {

// Takes ownership of the raw pointer that create returns. A refused size comes through as a null
// pointer, so the tests assert on the result before using it.
std::unique_ptr<FontFreeType> font(float size) { return std::unique_ptr<FontFreeType>(FontFreeType::create("", size)); }

// Compares texts with each other instead of with fixed pixel counts, which would tie the test to
// one font's metrics.
TEST(FontFreeType, MeasuresLinesAndGrowsWithText)
{
    auto f = font(20);
    ASSERT_NE(f, nullptr) << FontFreeType::kDefaultFontFile;
    const Size one = f->measure("Hi");
    const Size longer = f->measure("Hi there");
    const Size two = f->measure("Hi\nthere");
    EXPECT_GT(one.width, 5);
    EXPECT_EQ(one.height, f->getLineHeight());
    EXPECT_GT(longer.width, one.width);
    EXPECT_EQ(two.height, 2 * f->getLineHeight());
    // A text of two lines is as wide as its widest line, here "there", and that is narrower than
    // both words on one line.
    EXPECT_LT(two.width, longer.width);
    EXPECT_EQ(f->measure("").width, 0);
    EXPECT_GT(font(40)->measure("Hi").width, one.width);
    // Invalid UTF-8 is read byte by byte, never past the end.
    EXPECT_GT(f->measure("\xE2\x82").width, 0);
    for (float bad : {0.0f, -3.0f, 1e9f})
        EXPECT_EQ(FontFreeType::create("", bad), nullptr) << bad;
    EXPECT_NE(std::unique_ptr<FontFreeType>(FontFreeType::create("no such font.ttf", 12)), nullptr)
        << "falls back to the default face";
}

TEST(FontFreeType, RendersInsideTheBoxByAlignment)
{
    auto f = font(16);
    ASSERT_NE(f, nullptr);
    Size size;
    // Coverage of each column: left-aligned ink starts at the left edge,
    // right-aligned ink ends at the right edge.
    auto inkColumns = [&](TextHAlignment align) {
        // The bitmap holds one coverage byte per pixel, row by row: column 3 of row 2 is at 2 * 60
        // + 3 = 123.
        const auto bitmap = f->render("I", 60, 20, align, TextVAlignment::CENTER, &size);
        std::vector<int> columns(60, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                columns[x] += bitmap[y * 60 + x];
        return columns;
    };
    const auto left = inkColumns(TextHAlignment::LEFT);
    const auto right = inkColumns(TextHAlignment::RIGHT);
    EXPECT_EQ(size, Size(60, 20));
    // Gives the index of the first column with ink, or 60 when there is none.
    const auto firstInk = [](const std::vector<int>& c) { return std::find_if(c.begin(), c.end(), [](int v) { return v > 0; }) - c.begin(); };
    EXPECT_LT(firstInk(left), 10);
    EXPECT_GT(firstInk(right), 45);
    EXPECT_GT(std::accumulate(left.begin(), left.end(), 0), 0);
}

TEST(FontFreeType, WrapsAtSpacesToFitTheWidth)
{
    auto f = font(16);
    ASSERT_NE(f, nullptr);
    const int word = static_cast<int>(f->measure("word").width);
    // Two spare pixels let one word fit, but not a space and a second word, so three words need
    // three lines.
    const auto wrapped = f->wrappedLines("word word word", word + 2);
    ASSERT_EQ(wrapped.size(), 3u);
    EXPECT_EQ(wrapped[1], "word");
    // A width of 0 turns wrapping off, while a newline in the text breaks the line even in a wide
    // box.
    EXPECT_EQ(f->wrappedLines("word word", 0).size(), 1u);
    EXPECT_EQ(f->wrappedLines("a\nb", 1000).size(), 2u);
    EXPECT_EQ(f->wrappedLines("unbreakable", 3).size(), 1u) << "a word wider than the box stays whole";
    // Rendered: ink reaches the second line only when wrapping.
    const int lineHeight = f->getLineHeight();
    // Text starts at the top of a box two lines high. Skipping lineHeight rows of word + 2 bytes
    // leaves just the second line to sum up.
    auto inkBelowFirstLine = [&](bool wrap) {
        const auto bitmap = f->render("word word", word + 2, lineHeight * 2, TextHAlignment::LEFT,
                                      TextVAlignment::TOP, nullptr, wrap);
        return std::accumulate(bitmap.begin() + static_cast<long>(lineHeight) * (word + 2), bitmap.end(), 0);
    };
    EXPECT_GT(inkBelowFirstLine(true), 0);
    EXPECT_EQ(inkBelowFirstLine(false), 0);
}

TEST(TextTexture, IsARealA8TextureOfTheMeasuredSize)
{
    // The attributes are set before the view is created, because the GL context is made from them.
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("text", Rect(0, 0, 32, 32), 1.0f, false);
    ASSERT_TRUE(view->isOpenGLReady());
    // Created with new and not autoreleased, so the test decides when it dies.
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithString("Hello", "", 18.0f));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::A8);
    EXPECT_STREQ(texture->getStringForFormat(), "A8");
    // The texture takes the size that measuring the same text at the same font size gives.
    EXPECT_EQ(texture->getContentSize(), font(18)->measure("Hello"));
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    texture->generateMipmap();
    EXPECT_TRUE(texture->hasMipmaps());
    // GL keeps an error until it is read, so one check here covers the calls made above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(texture->initWithString("", "", 18.0f));
    EXPECT_FALSE(texture->initWithString(nullptr, "", 18.0f));
    // Released before the view ends, since deleting a GL texture needs its context.
    texture->release();
    view->end();
}

} // namespace
