// A sprite with a centre rectangle, stretched over a larger content size,
// read back as pixels: the image outside the centre keeps its width in
// points, as nine slices draw it.
#include "render_support.h"

#include <string>

namespace {

struct CenterCase {
    const char* name;
    Rect centre;      // in points of the 8 x 8 image, from its top left
    bool normalized;  // set as shares of the image instead
    bool flippedX;
    int left, right, top, bottom; // the border widths drawn, in pixels
};

void PrintTo(const CenterCase& c, std::ostream* out) { *out << c.name; }

const CenterCase kCases[] = {
    {"Points", Rect(2, 2, 4, 4), false, false, 2, 2, 2, 2},
    {"Normalized", Rect(2, 2, 4, 4), true, false, 2, 2, 2, 2},
    {"Uneven", Rect(1, 3, 4, 2), false, false, 1, 3, 3, 3},
    {"UnevenFlipped", Rect(1, 3, 4, 2), false, true, 3, 1, 3, 3},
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
    Sprite* sprite = Sprite::createWithTexture(makeTexture(rows));
    if (c.normalized)
        sprite->setCenterRectNormalized(Rect(c.centre.origin.x / 8, c.centre.origin.y / 8, c.centre.size.width / 8,
                                             c.centre.size.height / 8));
    else
        sprite->setCenterRect(c.centre);
    sprite->setFlippedX(c.flippedX);
    // 48 x 40 pixels from (24, 12) to (72, 52).
    sprite->setContentSize(Size(48, 40));
    sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(sprite);
    frame();

    EXPECT_EQ(redRun(24, 32, 1, 0), c.left) << "left border on the middle row";
    EXPECT_EQ(redRun(71, 32, -1, 0), c.right) << "right border on the middle row";
    EXPECT_EQ(redRun(48, 51, 0, -1), c.top) << "top border on the middle column";
    EXPECT_EQ(redRun(48, 12, 0, 1), c.bottom) << "bottom border on the middle column";
    int red = 0;
    for (const Pixel& p : framePixelsRgb())
        red += p == kRed;
    EXPECT_EQ(red, 48 * 40 - (48 - c.left - c.right) * (40 - c.top - c.bottom)) << "red pixels in all";
    EXPECT_EQ(readPixel(48, 32), kWhite) << "the centre stretches";
}

INSTANTIATE_TEST_SUITE_P(Stretched, SpriteCenterRect, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CenterCase>& info) { return std::string(info.param.name); });

} // namespace
