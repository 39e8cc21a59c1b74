// BorderImage: mask tokens, composition of other pieces' masks into the alpha
// texture read back from the GL context, and the piece bookkeeping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "2d/Director.h"
#include "captured_stdout.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "BorderImage.h"
#include "border_support.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

using border_test::TempFolder;

namespace {

std::vector<uint8_t> pixelsOf(const std::vector<uint8_t>& firstChannel)
{
    std::vector<uint8_t> pixels;
    for (uint8_t value : firstChannel)
        pixels.insert(pixels.end(), {value, 1, 2, 3});
    return pixels;
}

std::vector<uint8_t> encode(const std::vector<uint8_t>& firstChannel)
{
    const std::vector<uint8_t> pixels = pixelsOf(firstChannel);
    return BorderImage::encodeMask(pixels.data(), pixels.size());
}

std::vector<uint8_t> repeated(uint8_t value, size_t count) { return std::vector<uint8_t>(count, value); }

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What getTexture delivered: the texture's alpha cells and the origin.
struct Delivery {
    int calls = 0;
    int width = -1, height = -1;
    cc::Size contentSize;
    float x = -1, y = -1;
    std::vector<uint8_t> cells;
};

Delivery textureOf(BorderImage& border, const std::vector<int>& ids)
{
    Delivery delivery;
    border.getTexture(ids, [&](cc::Texture2D* texture, float x, float y) {
        ++delivery.calls;
        delivery.width = texture->getPixelsWide();
        delivery.height = texture->getPixelsHigh();
        delivery.contentSize = texture->getContentSize();
        delivery.x = x;
        delivery.y = y;
        delivery.cells = border_test::readAlphaTexture(texture);
        texture->release();
    });
    return delivery;
}

// Rows given top first, as drawn; the texture's row 0 is the bottom.
std::vector<uint8_t> bottomUp(const std::vector<std::vector<uint8_t>>& rowsTopFirst)
{
    std::vector<uint8_t> cells;
    for (auto row = rowsTopFirst.rbegin(); row != rowsTopFirst.rend(); ++row)
        cells.insert(cells.end(), row->begin(), row->end());
    return cells;
}

class BorderImageTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(border_test::useFrame(16, 16)) << "no headless GL context"; }

    // A piece of uniform mask value.
    PieceInfo piece(const std::string& name, int x, int y, int width, int height, uint8_t value, int id)
    {
        return picture(name, x, y, width, height, repeated(value, size_t(width * height)), id);
    }

    PieceInfo picture(const std::string& name, int x, int y, int width, int height, const std::vector<uint8_t>& mask,
                      int id)
    {
        border_test::writeMaskPng(folder.file(name), width, height, mask);
        return PieceInfo{folder.file(name), cc::Vec2(float(x), float(y)), id};
    }

    TempFolder folder;
};

} // namespace

TEST(BorderImageMask, EncodesRunsOfZeroAndFullAndLiteralsBetween)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> values;
        std::vector<uint8_t> tokens;
    };
    const Case cases[] = {
        {"runs and a literal", {0, 0, 0, 7, 255, 255}, {0x00, 0x03, 0x07, 0xFF, 0x02}},
        {"300 full values split at 255", repeated(255, 300), {0xFF, 0xFF, 0xFF, 0x2D}},
        {"255 zeros fill one run", repeated(0, 255), {0x00, 0xFF}},
        {"256 zeros need a second run", repeated(0, 256), {0x00, 0xFF, 0x00, 0x01}},
        {"literals close runs", {1, 0, 0, 254, 255, 0}, {0x01, 0x00, 0x02, 0xFE, 0xFF, 0x01, 0x00, 0x01}},
        {"no pixels", {}, {}},
        {"a run ends at the last pixel", concat({9}, repeated(0, 3)), {0x09, 0x00, 0x03}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.values), c.tokens) << c.name;

    // Only the first byte of each 4-byte step counts, up to the data's length.
    const uint8_t partial[] = {0, 50, 60, 70, 8, 255};
    EXPECT_EQ(BorderImage::encodeMask(partial, sizeof partial), (std::vector<uint8_t>{0x00, 0x01, 0x08}));
}

TEST_F(BorderImageTest, OtherPiecesLandOnTheirOwnCellsAndSaturate)
{
    BorderImage border;
    ASSERT_TRUE(border.addPieceImage({
        piece("a.png", 0, 0, 4, 3, 255, 1),   // the target; its own mask is never drawn
        piece("b.png", 2, 1, 3, 3, 200, 2),   // reaches past the right and top edges
        piece("c.png", 1, 0, 2, 2, 100, 3),   // overlaps b at (2, 1)
        piece("far.png", 40, 40, 2, 2, 255, 4),
    }));
    const Delivery d = textureOf(border, {1});
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.width, 4);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.contentSize, cc::Size(4, 3));
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    // b's column x = 4 lies outside and must not wrap to x = 0 of the next row.
    EXPECT_EQ(d.cells, bottomUp({
                           {0, 0, 200, 200},
                           {0, 100, 255, 200},
                           {0, 100, 100, 0},
                       }));
}

TEST_F(BorderImageTest, ThreeOverlappingPiecesAddUp)
{
    BorderImage border;
    ASSERT_TRUE(border.addPieceImage({
        piece("t.png", 0, 0, 3, 3, 0, 10),
        piece("f.png", 0, 0, 2, 2, 20, 11),
        piece("g.png", 1, 0, 2, 2, 30, 12),
        piece("h.png", 1, 1, 2, 2, 210, 13),
    }));
    EXPECT_EQ(textureOf(border, {10}).cells, bottomUp({
                                                   {0, 210, 210},
                                                   {20, 255, 240},
                                                   {20, 50, 30},
                                               }));
}

TEST_F(BorderImageTest, PictureRowsKeepTheirOrder)
{
    BorderImage border;
    ASSERT_TRUE(border.addPieceImage({
        piece("t.png", 5, 7, 2, 2, 0, 1),
        picture("d.png", 5, 7, 2, 2, {10, 20, 30, 40}, 2), // top row 10 20, bottom row 30 40
    }));
    const Delivery d = textureOf(border, {1});
    EXPECT_EQ(d.x, 5);
    EXPECT_EQ(d.y, 7);
    EXPECT_EQ(d.cells, bottomUp({{10, 20}, {30, 40}}));
}

TEST_F(BorderImageTest, RequestedPiecesSpanTheirUnionAndUnknownIdsAreSkipped)
{
    BorderImage border;
    ASSERT_TRUE(border.addPieceImage({
        piece("a.png", 0, 0, 2, 2, 0, 1),
        piece("b.png", 3, 1, 1, 2, 0, 2),
        piece("c.png", 1, 1, 2, 2, 60, 3),
    }));
    const Delivery d = textureOf(border, {77, 2, 1});
    EXPECT_EQ(d.width, 4);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.cells, bottomUp({
                           {0, 60, 60, 0},
                           {0, 60, 60, 0},
                           {0, 0, 0, 0},
                       }));
}

TEST_F(BorderImageTest, EmptyRequestGivesAZeroTextureAtTheOrigin)
{
    BorderImage border;
    ASSERT_TRUE(border.addPieceImage({piece("a.png", 3, 4, 2, 2, 255, 1)}));
    const Delivery d = textureOf(border, {});
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.height, 0);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
}

TEST_F(BorderImageTest, PiecesAreStoredReplacedAndKeptWhenTheirPictureFails)
{
    BorderImage border;
    EXPECT_FALSE(border.addPieceImage({}));
    EXPECT_EQ(border.getPiece(1), nullptr);

    ASSERT_TRUE(border.addPieceImage({picture("p.png", 2, 3, 2, 1, {0, 0}, 1)}));
    ASSERT_NE(border.getPiece(1), nullptr);
    EXPECT_EQ(border.getPiece(1)->rect, cc::Rect(2, 3, 2, 1));
    EXPECT_EQ(border.getPiece(1)->mask, (std::vector<uint8_t>{0x00, 0x02}));

    CapturedStdout output;
    ASSERT_TRUE(border.addPieceImage({picture("q.png", 0, 0, 1, 1, {9}, 1),
                                      PieceInfo{folder.file("missing.png"), cc::Vec2(5, 5), 2}}));
    EXPECT_EQ(output.take(), "Image: cannot load " + folder.file("missing.png") +
                                                          " (named by BorderImage:addPieceImage, piece 2): no such file\n");
    EXPECT_EQ(border.getPiece(1)->rect, cc::Rect(0, 0, 1, 1));
    EXPECT_EQ(border.getPiece(1)->mask, (std::vector<uint8_t>{0x09}));
    ASSERT_NE(border.getPiece(2), nullptr);
    EXPECT_EQ(border.getPiece(2)->rect, cc::Rect(5, 5, 0, 0));
    EXPECT_TRUE(border.getPiece(2)->mask.empty());
}

// The ring of docs/game-services.md: a 3 x 3 map of 16-pixel cells, each
// piece's picture its cell and 4 pixels around it (255 inside the cell, 128
// beyond). The border of the middle piece is its picture's rectangle,
// filled where the eight others reach in: their cells' 255 in the outer
// band, their edges' 128 in the inner band (two at a corner add up), the
// middle clear. The page's picture (alpha as grey, 8 times larger, top row
// first, on a margin) is this texture; DORVANE_WRITE_DOC_PICTURES=1 writes it anew.
TEST_F(BorderImageTest, TheRingOfThePageIsWhatGetTextureComposes)
{
    std::vector<uint8_t> mask;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            mask.push_back(x >= 4 && x < 20 && y >= 4 && y < 20 ? 255 : 128);
    border_test::writeMaskPng(folder.file("piece.png"), 24, 24, mask);
    std::vector<PieceInfo> pieces;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            pieces.push_back({folder.file("piece.png"), cc::Vec2(column * 16.0f - 4, row * 16.0f - 4), row * 3 + column + 1});
    BorderImage border;
    ASSERT_TRUE(border.addPieceImage(pieces));

    const Delivery ring = textureOf(border, {5});
    ASSERT_EQ(ring.width, 24);
    ASSERT_EQ(ring.height, 24);
    EXPECT_EQ(ring.x, 12);
    EXPECT_EQ(ring.y, 12);
    const auto band = [](int i) { return i < 4 || i >= 20 ? 2 : i < 8 || i >= 16 ? 1 : 0; };
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Outer band: a neighbour's cell; inner band: one edge, or two at a corner.
            const int outer = band(x) == 2 || band(y) == 2;
            const int edges = (band(x) == 1) + (band(y) == 1);
            const int want = outer ? 255 : edges == 2 ? 255 : edges == 1 ? 128 : 0;
            ASSERT_EQ(ring.cells[size_t(y) * 24 + x], want) << "cell " << x << ", " << y;
        }
    EXPECT_EQ(textureOf(border, {1, 2, 3, 4, 5, 6, 7, 8, 9}).cells, std::vector<uint8_t>(56 * 56, 0))
        << "every piece chosen: nothing else reaches in";

    // On a dark blue margin one cell wide, so that the outer band shows on a white page.
    constexpr int kScale = 8;
    const int side = 26 * kScale;
    std::vector<uint8_t> picture;
    for (int row = side - 1; row >= 0; --row)
        for (int column = 0; column < side; ++column) {
            const int cellX = column / kScale - 1, cellY = row / kScale - 1;
            if (cellX < 0 || cellY < 0 || cellX >= 24 || cellY >= 24) {
                picture.insert(picture.end(), {40, 40, 80, 255});
                continue;
            }
            const uint8_t grey = ring.cells[size_t(cellY) * 24 + cellX];
            picture.insert(picture.end(), {grey, grey, grey, 255});
        }
    const std::string page = std::string(DORVANE_SOURCE_DIR) + "/docs/pictures/border-image-ring.png";
    if (const char* write = std::getenv("DORVANE_WRITE_DOC_PICTURES"); write && std::string(write) == "1") {
        cc::Image image;
        ASSERT_TRUE(image.initWithRawData(picture.data(), ssize_t(picture.size()), side, side, 8, false));
        ASSERT_TRUE(image.saveToFile(page, true));
    }
    cc::Image shown;
    ASSERT_TRUE(shown.initWithImageFile(page)) << "the page's picture";
    ASSERT_EQ(shown.getWidth(), side);
    ASSERT_EQ(shown.getHeight(), side);
    const size_t channels = size_t(shown.getDataLen()) / (size_t(side) * side);
    for (size_t i = 0; i < size_t(side) * side; ++i)
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(shown.getData()[i * channels + c], picture[i * 4 + c]) << "the page's picture differs at pixel " << i;
}

// A border texture draws as its pixels and its flag say: alpha only, drawn
// as white at that alpha and said to be premultiplied, so a white sprite of
// it at half alpha leaves white over white and gives half white over black
// (read back from the frame).
TEST_F(BorderImageTest, AHalfAlphaBorderIsWhiteOverWhiteAndHalfWhiteOverBlack)
{
    ASSERT_TRUE(border_test::useFrame(32, 16));
    BorderImage border;
    ASSERT_TRUE(border.addPieceImage({piece("near.png", 0, 0, 32, 16, 128, 1), piece("own.png", 0, 0, 32, 16, 0, 2)}));
    cc::Sprite* ring = nullptr;
    border.getTexture({2}, [&](cc::Texture2D* texture, float, float) {
        EXPECT_TRUE(texture->hasPremultipliedAlpha());
        ring = cc::Sprite::createWithTexture(texture);
        ring->retain();
        texture->release();
    });
    ASSERT_NE(ring, nullptr);
    ring->setAnchorPoint(cc::Vec2(0, 0));
    border_test::showFills({{0, 0, 16, 16, 255, 255, 255}, {16, 0, 16, 16, 0, 0, 0}});
    border_test::drawFrame();
    cc::Director::getInstance()->getRunningScene()->addChild(ring);
    border_test::drawFrame();
    const auto pixel = [](int x, int y) {
        unsigned char p[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    for (const auto& [x, want] : {std::pair<int, int>{8, 255}, std::pair<int, int>{24, 128}}) {
        SCOPED_TRACE(x < 16 ? "over white" : "over black");
        for (int channel : pixel(x, 8))
            EXPECT_NEAR(channel, want, 2);
    }
    ring->removeFromParent();
    ring->release();
}
