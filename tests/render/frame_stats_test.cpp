// The director's frame figures read back as pixels: shown in the
// bottom-left corner when asked for, nowhere when not, none for an empty
// scene (they do not count their own draws), and other figures for a scene
// that draws more.
#include <gtest/gtest.h>

#include <vector>

#include "render_support.h"

using namespace cc;

namespace {

constexpr int kStatsWide = 256;
constexpr int kStatsHigh = 128;

class FrameFigures : public RenderAt<kStatsWide, kStatsHigh> {
protected:
    void TearDown() override
    {
        director->setDisplayStats(false);
        RenderAt::TearDown();
    }
};

// The pixels of the quarter at the bottom left (rows from the bottom), and
// how many of those and of the rest of the surface are lit (not blue).
struct Quarters {
    std::vector<Pixel> corner;
    int cornerLit = 0;
    int elsewhereLit = 0;
};

int differing(const std::vector<Pixel>& a, const std::vector<Pixel>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] == b[i] ? 0 : 1;
    return n;
}

Quarters readQuarters()
{
    Quarters q;
    for (int y = 0; y < kStatsHigh; ++y)
        for (int x = 0; x < kStatsWide; ++x) {
            const Pixel p = readPixel(x, y);
            const bool inCorner = x < kStatsWide / 2 && y < kStatsHigh / 2;
            if (inCorner)
                q.corner.push_back(p);
            if (!(p == kBlue))
                ++(inCorner ? q.cornerLit : q.elsewhereLit);
        }
    return q;
}

TEST_F(FrameFigures, ShownInTheBottomLeftCornerOnlyWhenAskedFor)
{
    frame();
    const Quarters off = readQuarters();
    EXPECT_EQ(off.cornerLit + off.elsewhereLit, 0) << "an empty scene without figures is all clear colour";

    director->setDisplayStats(true);
    frame();
    const Quarters first = readQuarters();
    EXPECT_GT(first.cornerLit, 50) << "figures in the bottom-left corner";
    EXPECT_EQ(first.elsewhereLit, 0) << "nothing outside the corner";
    frame();
    EXPECT_EQ(differing(readQuarters().corner, first.corner), 0) << "the figures of an unchanged scene stay";

    // An empty scene draws nothing, and the figures do not count their own
    // draws: they read as that text drawn by a label where they stand.
    director->setDisplayStats(false);
    Label* expected = Label::createWithTTF("vertices 0\ndraw calls 0\n60.0 fps",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 12);
    ASSERT_NE(expected, nullptr);
    expected->setAnchorPoint(Vec2::ZERO);
    expected->enableShadow(Color4B::BLACK, Size(1, -1));
    scene->addChild(expected);
    frame();
    EXPECT_EQ(differing(readQuarters().corner, first.corner), 0) << "pixels unlike the empty scene's figures";
    expected->removeFromParent();
    director->setDisplayStats(true);

    // A scene that draws: other figures.
    Sprite* sprite = solidSprite(kRed, 8, 8);
    sprite->setPosition(kStatsWide - 10, kStatsHigh - 10);
    scene->addChild(sprite);
    frame();
    EXPECT_GT(differing(readQuarters().corner, first.corner), 0) << "the sprite's draw and vertices are counted";

    director->setDisplayStats(false);
    frame();
    EXPECT_EQ(readQuarters().cornerLit, 0) << "figures gone once turned off";
}

} // namespace
