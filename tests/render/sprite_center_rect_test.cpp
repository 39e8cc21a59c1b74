// A sprite with a centre rectangle, stretched over a larger content size,
// read back as pixels: the image outside the centre keeps its width in
// points, as nine slices draw it.
#include "render_support.h"

#include <string>

#include "2d/SpriteFrame.h"

namespace {

struct CenterCase {
    const char* name;
    Rect centre;      // in points of the 8 x 8 picture, from its top left
    bool normalized;  // set as shares of the image instead
    bool flippedX;
    int trim;         // the picture is a frame trimmed by this much on each side
    int left, right, top, bottom; // the border widths drawn, in pixels
};

void PrintTo(const CenterCase& c, std::ostream* out) { *out << c.name; }

const CenterCase kCases[] = {
    {"Points", Rect(2, 2, 4, 4), false, false, 0, 2, 2, 2, 2},
    {"Normalized", Rect(2, 2, 4, 4), true, false, 0, 2, 2, 2, 2},
    {"Uneven", Rect(1, 3, 4, 2), false, false, 0, 1, 3, 3, 3},
    {"UnevenFlipped", Rect(1, 3, 4, 2), false, true, 0, 3, 1, 3, 3},
    {"Trimmed", Rect(2, 2, 4, 4), false, false, 4, 2, 2, 2, 2},
};

class SpriteCenterRect : public Render, public testing::WithParamInterface<CenterCase> {};

// Lit (red) pixels from (x, y) on in steps of (dx, dy) until the first that is not.
int redRun(int x, int y, int dx, int dy)
{
    int run = 0;
    while (x >= 0 && x < kWidth && y >= 0 && y < kHeight && readPixel(x, y) == kRed) {
        ++run;
        x += dx;
        y += dy;
    }
    return run;
}

TEST_P(SpriteCenterRect, BordersKeepTheirWidthAsTheSpriteGrows)
{
    const CenterCase& c = GetParam();
    // Red outside the centre rectangle, white inside it.
    std::vector<std::vector<Pixel>> rows(8, std::vector<Pixel>(8, kRed));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (c.centre.containsPoint(Vec2(x + 0.5f, y + 0.5f)))
                rows[y][x] = kWhite;
    // The untrimmed image is (8 + 2 trim) points square; the centre is
    // given in its points.
    const float image = 8.0f + 2 * c.trim;
    Sprite* sprite = Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(
        makeTexture(rows), Rect(0, 0, 8, 8), false, Vec2(), Size(image, image)));
    const Rect centre(c.centre.origin.x + c.trim, c.centre.origin.y + c.trim, c.centre.size.width,
                      c.centre.size.height);
    if (c.normalized)
        sprite->setCenterRectNormalized(Rect(centre.origin.x / image, centre.origin.y / image,
                                             centre.size.width / image, centre.size.height / image));
    else
        sprite->setCenterRect(centre);
    sprite->setFlippedX(c.flippedX);
    // Content of 48 x 40 pixels from (24, 12); the picture covers its share.
    sprite->setContentSize(Size(48, 40));
    sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(sprite);
    frame();
    const int x0 = 24 + c.trim * 48 / static_cast<int>(image), x1 = 72 - c.trim * 48 / static_cast<int>(image);
    const int y0 = 12 + c.trim * 40 / static_cast<int>(image), y1 = 52 - c.trim * 40 / static_cast<int>(image);

    EXPECT_EQ(redRun(x0, 32, 1, 0), c.left) << "left border on the middle row";
    EXPECT_EQ(redRun(x1 - 1, 32, -1, 0), c.right) << "right border on the middle row";
    EXPECT_EQ(redRun(48, y1 - 1, 0, -1), c.top) << "top border on the middle column";
    EXPECT_EQ(redRun(48, y0, 0, 1), c.bottom) << "bottom border on the middle column";
    int red = 0;
    for (const Pixel& p : framePixelsRgb())
        red += p == kRed;
    const int w = x1 - x0, h = y1 - y0;
    EXPECT_EQ(red, w * h - (w - c.left - c.right) * (h - c.top - c.bottom)) << "red pixels in all";
    EXPECT_EQ(readPixel(48, 32), kWhite) << "the centre stretches";
}

INSTANTIATE_TEST_SUITE_P(Stretched, SpriteCenterRect, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CenterCase>& info) { return std::string(info.param.name); });

} // namespace
