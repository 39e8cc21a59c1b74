// Labels drawn by the director on the real headless GL context and read
// back with glReadPixels: rendered text in its colour, its shadow, outline
// and glow, the masks those are made from, and letters that are images
// (char maps and bitmap fonts).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "renderer/FontFreeType.h"
#include "renderer/Renderer.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include "render_support.h"
#include "temp_folder.h"

using namespace cc;

namespace {

// A suite of its own: the frame of the other pixel tests.
class LabelRender : public Render {};

TEST_F(LabelRender, LabelLeavesTextPixelsInItsColour)
{
    Label* label = Label::createWithSystemFont("HH", "", 24);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(label);
    frame();
    const Rect box = label->getBoundingBox();
    // Guards the counts below: with an empty box no pixel could lie inside it and the loop would
    // say nothing about the text.
    ASSERT_GT(box.size.width, 10);
    // Text pixels in the label's colour inside its box, none outside.
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = readPixel(x, y);
            if (p == kBlue)
                continue;
            // A pixel is judged by its centre, so pixel 7 counts as 7.5 and falls on one side of a
            // box edge that lies on a whole number.
            const bool within = box.containsPoint(Vec2(x + 0.5f, y + 0.5f));
            // Letter edges blend red with the blue behind them, for example (128, 0, 127). Such a
            // pixel inside the box adds to neither count, while outside the box anything but the
            // clear colour counts.
            if (within && p.r > 200 && p.g == 0 && p.b < 55)
                ++inside;
            else if (!within)
                ++outside;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);

    // A new text is rendered again: an empty one leaves the clear colour.
    label->setString("");
    // The pixels read back are those of the last frame drawn, so the new text needs a frame of its
    // own before the check.
    frame();
    EXPECT_EQ(readPixel(kWidth / 2, kHeight / 2), kBlue);
}

TEST_F(LabelRender, LabelShadowIsTheTextMovedByTheOffsetBeneathIt)
{
    Label* label = Label::createWithSystemFont("HH", "", 24);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(label);
    // Counts strongly green pixels inside and outside a rectangle, returned in that order.
    // Requiring no red at all leaves out the pixels where a letter's soft edge mixes with the
    // shadow beneath it.
    auto greens = [](const Rect& within) {
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Pixel p = readPixel(x, y);
                if (p.g > 200 && p.r == 0)
                    ++(within.containsPoint(Vec2(x + 0.5f, y + 0.5f)) ? inside : outside);
            }
        return std::make_pair(inside, outside);
    };
    frame();
    const Rect box = label->getBoundingBox();
    EXPECT_EQ(greens(box).first, 0) << "no shadow until enabled";

    label->enableShadow(Color4B(0, 255, 0, 255), Size(4, -4));
    frame();
    // The offset (4, -4) moves the shadow right and, as y runs upward, down, so the expected area
    // is the text's box with its origin shifted by the same amounts and its size unchanged.
    const auto [inside, outside] = greens(Rect(box.origin.x + 4, box.origin.y - 4, box.size.width, box.size.height));
    EXPECT_GT(inside, 10) << "shadow pixels where the text does not cover them";
    EXPECT_EQ(outside, 0) << "only within the moved box";
}

// The whole surface, and how far each pixel is from the pixels a label's
// text covered in an earlier frame.
struct Surface {
    // Row after row, as read() fills it; at() depends on that order, so (3, 2) is element 2 *
    // kWidth + 3.
    std::vector<Pixel> pixels;

    static Surface read()
    {
        Surface surface;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                surface.pixels.push_back(readPixel(x, y));
        return surface;
    }
    const Pixel& at(int x, int y) const { return pixels[static_cast<size_t>(y * kWidth + x)]; }
    // Takes in the faint blended edge of a letter, which letter() refuses. Pixels that are covered
    // but not letter are that edge, and the outline and glow tests treat them apart.
    bool covered(int x, int y) const { return !(at(x, y) == kBlue); }
    // Wholly covered by red letters.
    bool letter(int x, int y) const { return at(x, y).r > 250 && at(x, y).b == 0; }
    // The distance to the nearest covered pixel (1000 when there is none).
    float distanceToCovered(int x, int y) const
    {
        // Searches the whole surface on each call, so callers sort out the pixels they need not
        // measure first. Distances run between pixel positions: a covered pixel gives 0, a direct
        // neighbour 1 and a diagonal one about 1.41.
        float nearest = 1000.0f;
        for (int v = 0; v < kHeight; ++v)
            for (int u = 0; u < kWidth; ++u)
                if (covered(u, v))
                    nearest = std::min(nearest, std::hypot(static_cast<float>(u - x), static_cast<float>(v - y)));
        return nearest;
    }
};

// Takes the plain text as the reference picture, then adds the outline, then a shadow under it,
// and finally disables both to get back to the reference. Each stage is compared with a surface
// read earlier, so the label must not move in between.
TEST_F(LabelRender, LabelOutlineSurroundsTheLettersInItsColourAndWidthBeneathThem)
{
    constexpr int kSize = 3;
    // Both ways of making a label go through the same checks, since each has to yield the same
    // kind of outline.
    const std::vector<std::pair<const char*, std::function<Label*()>>> kinds = {
        {"system font", [] { return Label::createWithSystemFont("HH", "", 24); }},
        {"TrueType", [] { return Label::createWithTTF("HH", FontFreeType::kDefaultFontFile, 24); }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        // The label of the previous round would otherwise still be drawn and become part of this
        // round's reference picture.
        scene->removeAllChildren();
        Label* label = make();
        ASSERT_NE(label, nullptr);
        showInRed(label);
        const Surface text = Surface::read();
        const Rect box = label->getBoundingBox();

        label->enableOutline(Color4B(0, 255, 0, 255), kSize);
        frame();
        EXPECT_TRUE(label->getBoundingBox().equals(box)) << "the outline leaves the content size";
        const Surface outlined = Surface::read();
        int outline = 0, letters = 0, lettersKept = 0;
        float widest = 0.0f;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Pixel& now = outlined.at(x, y);
                // Solid letter pixels must come through unchanged. They are tallied here and
                // compared once after the loop, which gives one failure instead of one for each
                // pixel.
                if (text.letter(x, y)) {
                    ++letters;
                    lettersKept += now == text.at(x, y);
                    continue;
                }
                if (!outlined.covered(x, y))
                    continue;
                const float distance = text.distanceToCovered(x, y);
                // Measured from the text as drawn without an outline. With a size of 3 nothing may
                // be drawn further than 4.5 pixels away; the extra 1.5 leaves room for blended
                // pixels at the rim.
                EXPECT_LE(distance, kSize + 1.5f) << "drawn at " << x << ", " << y << ": " << now;
                // The soft edge of a letter is left out here, because red and green mix there and
                // the test for no red would fail.
                if (!text.covered(x, y)) {
                    EXPECT_GT(now.g, 0) << "in the outline colour at " << x << ", " << y << ": " << now;
                    EXPECT_EQ(now.r, 0) << "at " << x << ", " << y;
                    // Only strong green counts towards the width, so a faint rim cannot make a
                    // thin outline pass. With a size of 3 the widest such pixel has to be at least
                    // 2 away from the text.
                    if (now.g > 200) {
                        ++outline;
                        widest = std::max(widest, distance);
                    }
                }
            }
        EXPECT_GT(outline, 50) << "outline pixels around the letters";
        EXPECT_GE(widest, kSize - 1.0f) << "the outline is as wide as its size";
        EXPECT_GT(letters, 20);
        EXPECT_EQ(lettersKept, letters) << "the letters stay on top of their outline";

        // A shadow lies beneath the outline.
        label->enableShadow(Color4B::WHITE, Size(10, -10));
        frame();
        const Surface shaded = Surface::read();
        int shadow = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Pixel& p = shaded.at(x, y);
                // Bright in all three channels means the white shadow: red letters, the green
                // outline and the blue background each lack at least one of them.
                shadow += p.r > 100 && p.g > 100 && p.b > 100;
                // Only pixels that were pure green before are held to stay so. At the blended rim
                // the shadow may shine through and change the colour.
                if (outlined.at(x, y) == kGreen) {
                    EXPECT_EQ(shaded.at(x, y), kGreen) << "the outline on top at " << x << ", " << y;
                }
            }
        EXPECT_GT(shadow, 10);

        label->disableEffect(LabelEffect::SHADOW);
        label->disableEffect(LabelEffect::OUTLINE);
        frame();
        // Compares the whole surface with the reference, so any trace left by either effect shows
        // up, wherever it lies.
        EXPECT_EQ(Surface::read().pixels, text.pixels) << "no outline once disabled";
    }
}

// Sorts the pixels around the letters into rings by their rounded distance and compares the mean
// green of the rings, which evens out differences between single pixels at the same distance.
TEST_F(LabelRender, LabelGlowIsAHaloFadingOutwardBeneathTheLetters)
{
    // A 24 pixel font glows 6 pixels far.
    constexpr int kReach = 6;
    Label* label = Label::createWithTTF("HH", FontFreeType::kDefaultFontFile, 24);
    ASSERT_NE(label, nullptr);
    showInRed(label);
    const Surface text = Surface::read();

    label->enableGlow(Color4B(0, 255, 0, 255));
    frame();
    const Surface glowing = Surface::read();
    // The mean green of the pixels outside the text by their distance from it.
    std::vector<float> sum(kReach + 4, 0.0f), count(kReach + 4, 0.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (text.letter(x, y)) {
                EXPECT_EQ(glowing.at(x, y), text.at(x, y)) << "the letters stay on top at " << x << ", " << y;
            }
            // The soft edge of the letters is neither solid text nor pure glow, so it is left out
            // of the rings.
            if (text.covered(x, y))
                continue;
            const float distance = text.distanceToCovered(x, y);
            // Past 7.5 pixels the clear colour must be untouched. Skipping these pixels also keeps
            // the ring index below within the vectors.
            if (distance > kReach + 1.5f) {
                EXPECT_EQ(glowing.at(x, y), kBlue) << "beyond the glow at " << x << ", " << y;
                continue;
            }
            EXPECT_EQ(glowing.at(x, y).r, 0) << "at " << x << ", " << y;
            // Distances here run from 1 to 7.5 and round to rings 1 to 8, within the ten elements.
            // For example, a diagonal neighbour at 1.41 lands in ring 1 and an offset of (2, 1),
            // at 2.24, in ring 2.
            const auto ring = static_cast<size_t>(std::lround(distance));
            sum[ring] += static_cast<float>(glowing.at(x, y).g);
            count[ring] += 1.0f;
        }
    std::vector<float> mean;
    // Only rings 1 to 6 are averaged; what lies just past the reach is collected but not judged.
    // The divisor is at least 1, so a ring without pixels gives 0 instead of a division by zero.
    for (int d = 1; d <= kReach; ++d)
        mean.push_back(sum[static_cast<size_t>(d)] / std::max(count[static_cast<size_t>(d)], 1.0f));
    EXPECT_GT(mean.front(), 150.0f) << "bright next to the letters";
    // Element d holds ring d + 1, as ring 0 is left out. Each ring must be strictly darker than
    // the one before it, so a flat stretch fails too.
    for (size_t d = 1; d < mean.size(); ++d)
        EXPECT_LT(mean[d], mean[d - 1]) << "fading at " << d + 1 << " pixels";
    EXPECT_LT(mean.back(), 60.0f) << "faint at the reach";

    // A narrower text glows around itself only.
    const Rect box = label->getBoundingBox();
    const int x = static_cast<int>(box.getMaxX()) + 2, y = static_cast<int>(box.getMidY());
    // Shows that the probe, two pixels right of the box, was lit by the glow of "HH". Without this
    // the blue expected there after the change to "I" would prove nothing.
    EXPECT_GT(glowing.at(x, y).g, 0);
    label->setString("I");
    frame();
    EXPECT_EQ(readPixel(x, y), kBlue);
}

TEST(LabelMasks, GrowingTakesTheLargestValueWithinADisc)
{
    // One pixel of 128 grown by 2 in a frame of 2: a 5 x 5 disc without its
    // corners.
    const std::vector<unsigned char> grown = growCoverage({128}, 1, 1, 2, 2);
    // A frame of 2 on both sides turns the 1 x 1 mask into 5 x 5. The loop below indexes all 25
    // values, so a wrong size has to stop the test here.
    ASSERT_EQ(grown.size(), 25u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // The disc reaches a little past its radius of 2: an offset of (1, 2) is 2.24 away and
            // still filled, while a corner at (2, 2) is 2.83 away and stays empty.
            const bool corner = (x == 0 || x == 4) && (y == 0 || y == 4);
            EXPECT_EQ(grown[static_cast<size_t>(y * 5 + x)], corner ? 0 : 128) << "at " << x << ", " << y;
        }
    // The larger value wins where two grow together; a narrow frame cuts.
    EXPECT_EQ(growCoverage({50, 0, 200}, 3, 1, 1, 0), (std::vector<unsigned char>{50, 200, 200}));
    // Grown by 3 but framed by 1, the result is only 3 x 3. All nine pixels lie within the disc,
    // and what would spread further is cut off.
    EXPECT_EQ(growCoverage({255}, 1, 1, 3, 1), std::vector<unsigned char>(9, 255));
    // A radius of 0 spreads nothing, yet the frame is still added: the value 7 ends up in the
    // middle of a 3 x 3 mask.
    EXPECT_EQ(growCoverage({7}, 1, 1, 0, 1), (std::vector<unsigned char>{0, 0, 0, 0, 7, 0, 0, 0, 0}));
    // The mask is empty although its size is given as 2 x 2. The result keeps the framed size, 4 x
    // 4, and is all zero.
    EXPECT_EQ(growCoverage({}, 2, 2, 1, 1), std::vector<unsigned char>(16, 0)) << "too little coverage";
}

TEST(LabelMasks, BlurringAveragesTheSquareAround)
{
    // A vertical line three rows high, spread over three columns; outside
    // the mask counts as nothing.
    std::vector<unsigned char> line = {0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0};
    // The mask is changed in place, with its width and height before the radius. The result must
    // still be that of averaging the original values, not ones already blurred.
    blurCoverage(&line, 5, 3, 1);
    // In the middle row the 3 x 3 square holds three lit pixels: 3 * 255 / 9 = 85. In the top and
    // bottom rows it holds two, 510 / 9 = 56.7, rounded to 57; the divisor stays 9 although part
    // of the square lies outside.
    EXPECT_EQ(line, (std::vector<unsigned char>{0, 57, 57, 57, 0, 0, 85, 85, 85, 0, 0, 57, 57, 57, 0}));
    std::vector<unsigned char> dot = {0, 0, 0, 0, 255, 0, 0, 0, 0};
    blurCoverage(&dot, 3, 3, 1);
    // Each pixel of a 3 x 3 mask has the centre in its square, so all nine get 255 / 9 = 28.3,
    // rounded to 28.
    EXPECT_EQ(dot, std::vector<unsigned char>(9, 28));
    std::vector<unsigned char> kept = {9, 200};
    blurCoverage(&kept, 2, 1, 0);
    EXPECT_EQ(kept, (std::vector<unsigned char>{9, 200})) << "radius 0";
}

TEST_F(LabelRender, CharMapLabelDrawsItsCellsInTextOrder)
{
    // Cells of 2 x 2 pixels for the characters "0" (red) and "1" (green).
    Texture2D* cells = makeTexture({{kRed, kRed, kGreen, kGreen}, {kRed, kRed, kGreen, kGreen}});
    Label* label = Label::createWithCharMap(cells, 2, 2, '0');
    ASSERT_NE(label, nullptr);
    // The reverse of the order in the texture, so that cells drawn in texture order instead of
    // text order would put red first and fail.
    label->setString("10");
    label->setScale(10); // 40 x 20
    label->setPosition(40, 30);
    scene->addChild(label);
    frame();
    const Rect box = label->getBoundingBox();
    // Two cells of 2 pixels scaled by 10. Each cell is then 20 wide, which puts the probes at 10
    // and 30 in the middle of the first and second, and 42 just past the end.
    ASSERT_EQ(box.size.width, 40);
    const int x = static_cast<int>(box.getMinX()), y = static_cast<int>(box.getMidY());
    expectPixels({
        {x + 10, y, kGreen},
        {x + 30, y, kRed},
        {x + 42, y, kBlue},
    });

    // Letters that are images get no outline.
    label->enableOutline(Color4B::WHITE, 3);
    frame();
    expectPixels({{x - 2, y, kBlue}, {x + 42, y, kBlue}});
}

TEST_F(LabelRender, BitmapFontLabelDrawsItsGlyphsFromTheAtlas)
{
    // An atlas of two 2 x 2 glyphs, "A" red and "B" green below a white row,
    // and its description; "B" stands one pixel lower in its line.
    char folder[] = "/tmp/render-font-XXXXXX";
    // mkdtemp writes the real name over the X characters, so it needs a writable array, and the
    // path can be copied only after the call.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const unsigned char R[4] = {255, 0, 0, 255}, G[4] = {0, 255, 0, 255}, W[4] = {255, 255, 255, 255};
    std::vector<unsigned char> pixels;
    // The rows go from the top of the image down: white, then two rows of red and green. The
    // glyphs therefore start at y=1 in the description, and white in the picture would mean a
    // glyph cut from the wrong row.
    for (const unsigned char* row : {W, W, W, W, R, R, G, G, R, R, G, G})
        pixels.insert(pixels.end(), row, row + 4);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 3, 8));
    ASSERT_TRUE(image.saveToFile(dir + "/atlas.png", false));
    // The stream is a temporary, closed at the end of this statement, so the description is wholly
    // on disk before the label below loads it.
    std::ofstream(dir + "/glyphs.fnt") << "info size=2\ncommon lineHeight=3 base=2\npage id=0 file=\"atlas.png\"\n"
                                          "char id=65 x=0 y=1 width=2 height=2 xoffset=0 yoffset=0 xadvance=2\n"
                                          "char id=66 x=2 y=1 width=2 height=2 xoffset=0 yoffset=1 xadvance=2\n";
    Label* label = Label::createWithBMFont(dir + "/glyphs.fnt", "AB");
    ASSERT_NE(label, nullptr);
    // Switches the atlas to nearest sampling. Drawn ten times larger with smoothing, neighbouring
    // texels would blend and the exact colours below would not hold.
    director->getTextureCache()->addImage(dir + "/atlas.png")->setAliasTexParameters();
    label->setScale(10); // 40 x 30
    label->setPosition(40, 30);
    scene->addChild(label);
    frame();
    const Rect box = label->getBoundingBox();
    ASSERT_EQ(box.size.width, 40);
    ASSERT_EQ(box.size.height, 30);
    const int x = static_cast<int>(box.getMinX()), top = static_cast<int>(box.getMaxY());
    // Each texel is 10 pixels high in a line of 30. "A" fills the upper 20 and leaves the lowest
    // 10 blue; "B", one texel lower, leaves the top 10 blue and fills the rest.
    expectPixels({
        {x + 10, top - 5, kRed},
        {x + 10, top - 25, kBlue},
        {x + 30, top - 5, kBlue},
        {x + 30, top - 15, kGreen},
        {x + 30, top - 25, kGreen},
    });
    std::system(("rm -rf " + dir).c_str());
}

} // namespace

namespace {

// Every pixel of the frame, bottom row first.
std::vector<unsigned char> wholeFrame()
{
    // Four bytes a pixel make each row a multiple of four bytes long, so the default GL pack
    // alignment adds no padding and the rows follow one another directly.
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int coveredPixels(const std::vector<unsigned char>& frame)
{
    int covered = 0;
    // Steps from pixel to pixel and compares with the blue clear colour; alpha plays no part.
    for (size_t i = 0; i < frame.size(); i += 4)
        covered += !(frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 255);
    return covered;
}

TEST_F(LabelRender, ChangedTextDrawsAsAFreshLabelWithThatText)
{
    // The functions in the table below hold this string by reference, so it has to live as long as
    // they are called.
    const std::string ttf = FontFreeType::kDefaultFontFile;
    struct Case {
        const char* name;
        std::function<Label*(const std::string&)> make;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain", [&](const std::string& t) { return Label::createWithTTF(t, ttf, 18); }, "Score 1234"},
        {"system font", [](const std::string& t) { return Label::createWithSystemFont(t, "", 16); }, "Hp 97/100"},
        {"styles",
         [&](const std::string& t) {
             Label* l = Label::createWithTTF(t, ttf, 16);
             l->enableBold();
             l->enableItalics();
             l->enableUnderline();
             l->enableStrikethrough();
             return l;
         },
         "Wavy Aj"},
        {"outline and shadow",
         [&](const std::string& t) {
             Label* l = Label::createWithTTF(t, ttf, 16);
             l->enableOutline(Color4B(255, 255, 255, 255), 2);
             l->enableShadow(Color4B(0, 255, 0, 255), Size(2, -2));
             return l;
         },
         "Gold 42"},
        {"glow and blurred shadow",
         [&](const std::string& t) {
             Label* l = Label::createWithTTF(t, ttf, 16);
             l->enableGlow(Color4B(255, 255, 0, 255));
             l->enableShadow(Color4B(0, 255, 0, 255), Size(3, -3), 2);
             return l;
         },
         "Ko 7"},
        {"fallback glyphs", [&](const std::string& t) { return Label::createWithTTF(t, ttf, 16); },
         "\xe5\x88\x86 \xed\x95\x9c 9"},
        {"wrapped and centred",
         [&](const std::string& t) {
             Label* l = Label::createWithTTF(t, ttf, 12, Size(60, 50), TextHAlignment::CENTER,
                                            TextVAlignment::CENTER);
             return l;
         },
         "one two three four five"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown with another text first, then changed.
        Label* changed = c.make("Before: xyz 0");
        ASSERT_NE(changed, nullptr);
        // The first text has to be drawn before the change; otherwise the label would have nothing
        // from it to carry over, and the comparison would not test a change.
        showInRed(changed);
        changed->setString(c.text);
        frame();
        const std::vector<unsigned char> afterChange = wholeFrame();
        // Both labels stand in the same place, so the first must be gone before the fresh one is
        // drawn for comparison.
        changed->removeFromParent();

        Label* fresh = c.make(c.text);
        showInRed(fresh);
        const std::vector<unsigned char> afresh = wholeFrame();
        fresh->removeFromParent();

        // Two blank frames would be equal as well, so the fresh label must be seen to draw
        // something.
        EXPECT_GT(coveredPixels(afresh), 20);
        // Compared inside EXPECT_TRUE, so a failure does not print the two long byte vectors.
        EXPECT_TRUE(afterChange == afresh) << "the changed label draws otherwise";
    }
}

TEST_F(LabelRender, LabelsOfOneFontDrawTheirLettersFromOneAtlasInOneCall)
{
    // Forty labels of one face and size, each with its own text.
    for (int i = 0; i < 40; ++i) {
        Label* label = Label::createWithTTF("n" + std::to_string(i * 37), FontFreeType::kDefaultFontFile, 10);
        label->setTextColor(Color4B(255, 0, 0, 255));
        // Five columns 18 apart and eight rows 7 apart: the last label, i = 39, stands at (80,
        // 55).
        label->setPosition(8.0f + static_cast<float>(i % 5) * 18, 6.0f + static_cast<float>(i / 5) * 7);
        scene->addChild(label);
    }
    // Reset before the first frame these labels appear in, so that frame too must manage with a
    // single call.
    director->getRenderer()->resetDrawCalls();
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawCalls(), 1u);
    EXPECT_GT(coveredPixels(wholeFrame()), 400);
}

TEST_F(LabelRender, OutlinedGlowingAndBlurredShadowLabelsDrawInTheLettersCall)
{
    // Effects of every kind, one after another, their masks on the atlas.
    for (int i = 0; i < 30; ++i) {
        Label* label = Label::createWithTTF("e" + std::to_string(i * 53), FontFreeType::kDefaultFontFile, 10);
        // The effect changes from one label to the next, so drawing that switched state for each
        // effect could not join neighbouring labels and would need many calls.
        if (i % 3 == 0)
            label->enableOutline(Color4B(0, 255, 0, 255), 1);
        else if (i % 3 == 1)
            label->enableGlow(Color4B(255, 255, 0, 255));
        else
            label->enableShadow(Color4B(0, 255, 0, 255), Size(1, -1), 2);
        label->setTextColor(Color4B(255, 0, 0, 255));
        label->setPosition(10.0f + static_cast<float>(i % 5) * 18, 6.0f + static_cast<float>(i / 5) * 9);
        scene->addChild(label);
    }
    // A first frame runs before the count is reset, so only drawing with everything already set up
    // is measured.
    frame();
    director->getRenderer()->resetDrawCalls();
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawCalls(), 1u);
}

} // namespace

namespace {

// Covered pixels of the frame (not the clear colour), as (x, y) with y up.
std::vector<std::pair<int, int>> coveredPoints(const std::vector<unsigned char>& frame)
{
    std::vector<std::pair<int, int>> points;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The rows come bottom first, so the row number serves directly as a y that points up.
            const unsigned char* p = &frame[static_cast<size_t>((y * kWidth + x) * 4)];
            if (!(p[0] == 0 && p[1] == 0 && p[2] == 255))
                points.emplace_back(x, y);
        }
    return points;
}

TEST_F(LabelRender, CombiningMarksDrawWhereTheFontPlacesThemOnTheirLetters)
{
    const std::string sans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    const std::string devanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
    // Each mark takes no advance and is drawn from the pen of the letter it
    // follows: above it or below it, over its columns.
    const struct {
        const char* name;
        // Refers to one of the two paths above, which outlive the table.
        const std::string& font;
        const char* bare;
        const char* marked;
        bool above;
    } cases[] = {
        {"e and combining acute", sans, "e", "e\xcc\x81", true},
        {"a and combining diaeresis", sans, "a", "a\xcc\x88", true},
        {"ta and vowel sign e", devanagari, "\xe0\xa4\xa4", "\xe0\xa4\xa4\xe0\xa5\x87", true},
        {"sa and virama", devanagari, "\xe0\xa4\xb8", "\xe0\xa4\xb8\xe0\xa5\x8d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label* bare = Label::createWithTTF(c.bare, c.font, 30);
        ASSERT_NE(bare, nullptr) << c.font << " (fonts-noto-core)";
        showInRed(bare);
        const auto base = coveredPoints(wholeFrame());
        // Taken before the label leaves the scene; the marked text must match it exactly, as a
        // mark that advanced the pen would widen the content.
        const float bareWidth = bare->getContentSize().width;
        bare->removeFromParent();

        Label* marked = Label::createWithTTF(c.marked, c.font, 30);
        showInRed(marked);
        const auto drawn = coveredPoints(wholeFrame());
        EXPECT_EQ(marked->getContentSize().width, bareWidth) << "the mark takes no advance";
        // Without a pixel of the bare letter the bounds below would keep their inverted starting
        // values and the search for the mark would mean nothing.
        ASSERT_FALSE(base.empty());
        // Each bound starts at the opposite end, so the first point replaces it.
        int left = kWidth, right = 0, top = 0, bottom = kHeight;
        for (const auto& [x, y] : base) {
            left = std::min(left, x), right = std::max(right, x);
            top = std::max(top, y), bottom = std::min(bottom, y);
        }
        int markPixels = 0;
        // A mark's pixel lies over the letter's columns, give or take 2, and more than one row
        // beyond it. With a top row of 40, counting starts at 42, so a slight change in the
        // letter's own edge is not taken for a mark.
        for (const auto& [x, y] : drawn)
            if (x >= left - 2 && x <= right + 2 && (c.above ? y > top + 1 : y < bottom - 1))
                ++markPixels;
        EXPECT_GT(markPixels, 8) << "the mark's pixels " << (c.above ? "above" : "below") << " its letter";

        // Index 1 is the mark itself: it counts as a letter of its own although it takes no
        // advance.
        Sprite* letter = marked->getLetter(1);
        ASSERT_NE(letter, nullptr) << "the mark's letter";
        const Rect box = letter->getBoundingBox();
        EXPECT_GT(box.size.width, 0.0f);
        // Together with the check that its right side is past 0, this means the mark's box
        // overlaps the span from 0 to the letter's width. A mark set beside its letter would start
        // at that width or later.
        EXPECT_LT(box.getMinX(), bareWidth) << "over the letter it marks";
        EXPECT_GT(box.getMaxX(), 0.0f);
        marked->removeFromParent();
    }
}

TEST_F(LabelRender, AFontFileThatIsNoFontIsSaidOnceAndDrawsInTheDefaultFace)
{
    TempFolder folder;
    const std::string page = folder.write("title.ttf", "<!DOCTYPE html>\n<html><body>Not found</body></html>\n");
    // The capture has to begin before the first label is made, since loading the font is what
    // prints the message.
    testing::internal::CaptureStdout();
    Label* first = Label::createWithTTF("Ab", page, 20);
    // The same file at another size, which must not print the message again.
    Label* second = Label::createWithTTF("Ab", page, 24);
    const std::string out = testing::internal::GetCapturedStdout();
    // The whole output is compared, so a second message or any other line fails as well.
    EXPECT_EQ(out, "FontFreeType: cannot load font " + page + ": unknown file format; the default face draws it\n");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    showInRed(first);
    const std::vector<unsigned char> drawn = wholeFrame();
    first->removeFromParent();
    // The same text and size as the first label, so that the face alone could make the two frames
    // differ.
    showInRed(Label::createWithTTF("Ab", FontFreeType::kDefaultFontFile, 20));
    EXPECT_TRUE(drawn == wholeFrame()) << "drawn as the default face draws it";
}

} // namespace
