// Drawables whose pixels come from more than one plain quad: untextured
// sprites, motion streaks, atlas labels and tile map atlases, edit boxes,
// synthesised label styles and particle batches, read back from the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "2d/LabelAtlas.h"
#include "2d/MotionStreak.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystem.h"
#include "2d/TileMapAtlas.h"
#include "3d/MotionStreak3D.h"
#include "render_support.h"
#include "renderer/Image.h"
#include "temp_folder.h"
#include "tmx_fixture.h"
#include "ui/UIEditBox.h"
#include "ui/UILayout.h"
#include "ui/UIPageView.h"
#include "ui/UIRichText.h"

using namespace cc;

namespace {

class Drawables : public Render {
protected:
    // Covered by something drawn, not only by the faint edge that filtering
    // leaves around it.
    static bool covered(const Pixel& p) { return p.r + p.g + (255 - p.b) > 150; }
    // The box around the covered pixels that pass the test; empty when
    // there are none.
    static Rect coveredBox(const std::function<bool(const Pixel&)>& test = nullptr)
    {
        int left = kWidth, right = -1, bottom = kHeight, top = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Pixel p = readPixel(x, y);
                if (!covered(p) || (test && !test(p)))
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
        if (right < 0)
            return Rect::ZERO;
        return Rect(static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right - left + 1),
                    static_cast<float>(top - bottom + 1));
    }
    // Whether some row has one unbroken run of covered pixels from x1 to x2
    // (inclusive); gives that row's y in *row.
    static bool unbrokenRow(int x1, int x2, int* row = nullptr)
    {
        for (int y = 0; y < kHeight; ++y) {
            bool whole = true;
            for (int x = x1; x <= x2 && whole; ++x)
                whole = covered(readPixel(x, y));
            if (whole) {
                if (row)
                    *row = y;
                return true;
            }
        }
        return false;
    }
    // The mean x of the covered pixels in rows y1..y2.
    static float meanX(int y1, int y2)
    {
        float sum = 0, count = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (covered(readPixel(x, y))) {
                    sum += static_cast<float>(x);
                    count += 1;
                }
        return count > 0 ? sum / count : -1.0f;
    }
    // Moves the node by step each frame, count times.
    void moveBy(Node* node, const Vec2& step, int count)
    {
        for (int i = 0; i < count; ++i) {
            node->setPosition(node->getPosition() + step);
            frame();
        }
    }
};

TEST_F(Drawables, UntexturedSpriteIsASolidBoxOfItsColour)
{
    Sprite* box = Sprite::create();
    box->setTextureRect(Rect(0, 0, 20, 10));
    box->setColor(Color3B(255, 0, 0));
    box->setPosition(30, 20); // x 20..40, y 15..25
    scene->addChild(box);
    frame();
    expectPixels({{21, 16, kRed}, {39, 24, kRed}, {18, 20, kBlue}, {30, 27, kBlue}});

    // Half opaque, it blends with the clear colour; without a rect it is nothing.
    box->setOpacity(128);
    frame();
    EXPECT_EQ(readPixel(30, 20), (Pixel{128, 0, 127}));
    box->setTextureRect(Rect::ZERO);
    frame();
    EXPECT_EQ(readPixel(30, 20), kBlue);
}

TEST_F(Drawables, PageViewIndicatorShowsOneDotPerPageTheCurrentOneMarked)
{
    auto* pages = ui::PageView::create();
    pages->setAnchorPoint(Vec2::ZERO);
    pages->setContentSize(Size(kWidth, kHeight));
    for (int i = 0; i < 3; ++i)
        pages->addPage(ui::Layout::create());
    pages->setIndicatorEnabled(true);
    pages->setIndicatorPosition(Vec2(48, 10));
    pages->setIndicatorIndexNodesColor(Color3B(255, 0, 0));
    pages->setIndicatorSelectedIndexColor(Color3B(0, 255, 0));
    scene->addChild(pages);
    frame();
    // Dots 10 wide, 23 apart, centred on the indicator's position.
    expectPixels({{25, 10, kGreen}, {48, 10, kRed}, {71, 10, kRed}, {36, 10, kBlue}, {48, 17, kBlue}});
}

TEST_F(Drawables, MotionStreakLeavesAFadingTrailOfItsStrokeAndColour)
{
    const struct {
        const char* name;
        std::function<Node*(Texture2D*)> make;
    } kinds[] = {
        {"streak", [](Texture2D* t) { return MotionStreak::create(1.0f, 1.0f, 6.0f, Color3B(255, 0, 0), t); }},
        {"fast streak",
         [](Texture2D* t) {
             MotionStreak* streak = MotionStreak::create(1.0f, 1.0f, 6.0f, Color3B(255, 0, 0), t);
             streak->setFastMode(true);
             return streak;
         }},
        {"3D streak", [](Texture2D* t) { return MotionStreak3D::create(1.0f, 1.0f, 6.0f, Color3B(255, 0, 0), t); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        scene->removeAllChildren();
        Node* streak = kind.make(nullptr);
        ASSERT_NE(streak, nullptr);
        streak->setPosition(10, 32);
        scene->addChild(streak);
        frame();
        frame();
        EXPECT_EQ(coveredBox().size.width, 0) << "no trail before it moves";

        // Along x over half a second: a band 6 wide behind it, fading
        // toward the tail.
        moveBy(streak, Vec2(2.5f, 0), 30);
        const Pixel head = readPixel(80, 32), tail = readPixel(15, 32);
        EXPECT_GT(head.r, 200);
        EXPECT_GT(head.r, tail.r + 60) << head << " at the head, " << tail << " at the tail";
        expectPixels({{80, 38, kBlue}, {80, 26, kBlue}});
        EXPECT_GT(readPixel(80, 34).r, 200);

        // Still for longer than the fade time, the trail is gone.
        for (int i = 0; i < 70; ++i)
            frame();
        EXPECT_EQ(coveredBox().size.width, 0);

        // A texture colours the trail; a wider stroke reaches further.
        scene->removeAllChildren();
        streak = kind.make(makeTexture({{kGreen, kGreen}, {kGreen, kGreen}}));
        if (auto* flat = dynamic_cast<MotionStreak*>(streak))
            flat->setStroke(12.0f);
        else
            static_cast<MotionStreak3D*>(streak)->setStroke(12.0f);
        streak->setColor(Color3B::WHITE);
        streak->setPosition(10, 32);
        scene->addChild(streak);
        frame();
        moveBy(streak, Vec2(2.5f, 0), 30);
        EXPECT_GT(readPixel(75, 37).g, 200) << readPixel(75, 37);
        EXPECT_EQ(readPixel(75, 37).r, 0);
    }
}

TEST_F(Drawables, MotionStreak3DWidensAlongItsSweepAxis)
{
    MotionStreak3D* streak = MotionStreak3D::create(1.0f, 1.0f, 8.0f, Color3B(255, 0, 0), static_cast<Texture2D*>(nullptr));
    streak->setSweepAxis(Vec3(1, 0, 0)); // along its way: no width
    streak->setPosition(10, 32);
    scene->addChild(streak);
    frame();
    moveBy(streak, Vec2(2.5f, 0), 30);
    EXPECT_EQ(coveredBox().size.width, 0);

    // Moving up with the axis along x, the ribbon is 8 wide in x.
    streak->reset();
    streak->setPosition(48, 5);
    frame();
    moveBy(streak, Vec2(0, 1.5f), 30);
    for (int x : {45, 51})
        EXPECT_GT(readPixel(x, 30).r, 150) << "at " << x;
    expectPixels({{54, 30, kBlue}, {42, 30, kBlue}});
}

TEST_F(Drawables, LabelAtlasDrawsItsTextFromTheCharacterMap)
{
    // Cells of 2 x 2 pixels for "0" red, "1" green, "2" white in one row.
    Texture2D* cells = makeTexture({{kRed, kRed, kGreen, kGreen, kWhite, kWhite}, {kRed, kRed, kGreen, kGreen, kWhite, kWhite}});
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("10", cells, 2, 2, '0'));
    label->setAnchorPoint(Vec2::ZERO);
    label->setScale(10); // 40 x 20 from (20, 20)
    label->setPosition(20, 20);
    scene->addChild(label);
    frame();
    expectPixels({{30, 30, kGreen}, {50, 30, kRed}, {62, 30, kBlue}, {30, 42, kBlue}});

    // A new text, a character outside the map (left empty) and a tint.
    label->setString("2/0");
    label->setColor(Color3B(255, 0, 0));
    frame();
    expectPixels({{30, 30, kRed}, {50, 30, kBlue}, {70, 30, kRed}});
    label->setString("1");
    frame();
    expectPixels({{30, 30, (Pixel{0, 0, 0})}, {50, 30, kBlue}});
}

TEST_F(Drawables, TileMapAtlasDrawsEachTileFromTheTileImage)
{
    TempFolder folder;
    // Tiles of 2 x 2 pixels: index 0 white, 1 red, 2 green, 3 white.
    const unsigned char R[4] = {255, 0, 0, 255}, G[4] = {0, 255, 0, 255}, W[4] = {255, 255, 255, 255};
    std::vector<unsigned char> pixels;
    for (int row = 0; row < 2; ++row)
        for (const unsigned char* p : {W, W, R, R, G, G, W, W})
            pixels.insert(pixels.end(), p, p + 4);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 2, 8));
    ASSERT_TRUE(image.saveToFile(folder.file("tiles.png"), false));
    // The map's top row: 1, 0 (no tile); its bottom row: 2, 1.
    folder.write("map.tga", tmx_fixture::tga(2, 2, {1, 0, 2, 1}, true));
    TileMapAtlas* atlas = TileMapAtlas::create(folder.file("tiles.png"), folder.file("map.tga"), 2, 2);
    ASSERT_NE(atlas, nullptr);
    director->getTextureCache()->addImage(folder.file("tiles.png"))->setAliasTexParameters();
    atlas->setScale(10); // 40 x 40 from (20, 10)
    atlas->setPosition(20, 10);
    scene->addChild(atlas);
    frame();
    expectPixels({
        {30, 40, kRed},   // top left
        {50, 40, kBlue},  // no tile
        {30, 20, kGreen}, // bottom left
        {50, 20, kRed},   // bottom right
    });

    // A changed tile is drawn from its new cell.
    atlas->setTile(Color3B(3, 0, 0), Vec2(1, 1));
    frame();
    EXPECT_EQ(readPixel(50, 20), kWhite);
}

TEST_F(Drawables, EditBoxShowsItsTextOrPlaceholderInTheirFontsAndColours)
{
    auto* box = ui::EditBox::create(Size(90, 40), ui::Scale9Sprite::create());
    ASSERT_NE(box, nullptr);
    box->setPosition(Vec2(48, 32)); // x 3..93, y 12..52
    box->setPlaceHolder("HH");
    box->setPlaceholderFontColor(Color3B(0, 255, 0));
    box->setPlaceholderFontSize(12);
    box->setFontColor(Color3B(255, 0, 0));
    box->setFontSize(30);
    scene->addChild(box);
    auto red = [](const Pixel& p) { return p.r > 100 && p.g == 0; };
    auto green = [](const Pixel& p) { return p.g > 100 && p.r == 0; };

    frame();
    const Rect placeholder = coveredBox(green);
    EXPECT_GT(placeholder.size.width, 8) << "the placeholder while there is no text";
    EXPECT_EQ(coveredBox(red).size.width, 0);
    EXPECT_GE(placeholder.getMinX(), 3 + ui::EditBox::kTextPadding);

    box->setText("HH");
    frame();
    const Rect text = coveredBox(red);
    EXPECT_EQ(coveredBox(green).size.width, 0) << "the text hides the placeholder";
    EXPECT_GT(text.size.height, placeholder.size.height * 2) << "30 pixels against 12";
    EXPECT_NEAR(text.getMidY(), 32, 3) << "centred in the box";

    // Password mode: a bullet per character, standing where "__" has none.
    box->setText("__");
    frame();
    const Rect plain = coveredBox(red);
    box->setInputFlag(ui::EditBox::InputFlag::PASSWORD);
    frame();
    const Rect masked = coveredBox(red);
    EXPECT_LT(plain.getMaxY(), 30) << "underscores lie low";
    EXPECT_GT(masked.getMaxY(), 32) << "bullets stand higher";
    EXPECT_EQ(std::string(box->getText()), "__") << "the text itself is kept";

    // Right aligned, the text moves to the box's right side.
    box->setInputFlag(ui::EditBox::InputFlag::SENSITIVE);
    box->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    frame();
    EXPECT_NEAR(coveredBox(red).getMaxX(), 93 - ui::EditBox::kTextPadding, 3);
}

// A red label of the text from (30, 20), its pixels on the frame's.
Label* redLabel(Scene* scene, const std::string& text)
{
    Label* label = Label::createWithSystemFont(text, "", 24);
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(30, 20);
    scene->addChild(label);
    return label;
}

TEST_F(Drawables, LabelStylesAreDrawnInTheSameFont)
{
    Label* label = redLabel(scene, "II");
    frame();
    const Rect plain = coveredBox();
    const float plainWidth = label->getContentSize().width;
    ASSERT_GT(plain.size.width, 4);
    const int left = static_cast<int>(plain.getMinX()), right = static_cast<int>(plain.getMaxX()) - 1;
    const int bottom = static_cast<int>(plain.getMinY()), top = static_cast<int>(plain.getMaxY()) - 1;
    EXPECT_FALSE(unbrokenRow(left, right)) << "two separate letters";
    EXPECT_NEAR(meanX(top - 3, top) - meanX(bottom, bottom + 3), 0, 0.5) << "upright";

    // Bold: each letter a pixel wider and a pixel further on.
    label->enableBold();
    frame();
    EXPECT_EQ(label->getContentSize().width, plainWidth + 2);
    EXPECT_EQ(coveredBox().size.width, plain.size.width + 2);
    label->disableEffect(LabelEffect::BOLD);

    // Italics: the top leans right by about tan 12 degrees of the height.
    label->enableItalics();
    frame();
    const float lean = meanX(top - 3, top) - meanX(bottom, bottom + 3);
    EXPECT_NEAR(lean, (plain.size.height - 4) * 0.2126f, 1.5f);
    EXPECT_EQ(label->getContentSize().width, plainWidth) << "the metrics stay";
    label->disableEffect(LabelEffect::ITALICS);

    // Underline: one unbroken row below the letters; strikethrough: one
    // through their middle; both in the text's colour.
    int row = 0;
    label->enableUnderline();
    frame();
    ASSERT_TRUE(unbrokenRow(left, right, &row));
    EXPECT_LT(row, bottom);
    EXPECT_GT(readPixel((left + right) / 2, row).r, 200);
    label->disableEffect(LabelEffect::UNDERLINE);
    label->enableStrikethrough();
    frame();
    ASSERT_TRUE(unbrokenRow(left, right, &row));
    EXPECT_GT(row, bottom + 2);
    EXPECT_LT(row, (bottom + top) / 2 + 1);
    label->disableEffect(LabelEffect::STRIKETHROUGH);
    frame();
    EXPECT_FALSE(unbrokenRow(left, right));
}

TEST_F(Drawables, CharMapLabelStylesLeanThickenAndLineItsCells)
{
    // Cells of 2 x 2: "0" has a red top row over a green bottom row.
    Texture2D* cells = makeTexture({{kRed, kRed}, {kGreen, kGreen}});
    Label* label = Label::createWithCharMap(cells, 2, 2, '0');
    label->setString("0");
    label->setAnchorPoint(Vec2::ZERO);
    label->setScale(10); // 20 x 20 from (30, 20)
    label->setPosition(30, 20);
    scene->addChild(label);
    frame();
    expectPixels({{31, 35, kRed}, {31, 25, kGreen}, {51, 35, kBlue}});

    // Underlined, the bottom row of the cell is the line (the node's white);
    // struck through, the middle.
    label->enableUnderline();
    frame();
    expectPixels({{35, 25, kWhite}, {35, 35, kRed}});
    label->disableEffect(LabelEffect::UNDERLINE);
    label->enableStrikethrough();
    frame();
    expectPixels({{35, 30, kWhite}, {35, 22, kGreen}, {35, 38, kRed}});
    label->disableEffect(LabelEffect::STRIKETHROUGH);

    // Italic: the top row leans right by 4 pixels (tan 12 degrees of 20).
    label->enableItalics();
    frame();
    expectPixels({{31, 38, kBlue}, {52, 38, kRed}, {31, 21, kGreen}});
    label->disableEffect(LabelEffect::ITALICS);

    // Bold: the cell again one unit (10 pixels) on, one unit wider.
    label->enableBold();
    frame();
    EXPECT_EQ(label->getContentSize().width, 3);
    expectPixels({{55, 35, kRed}, {61, 35, kBlue}});
}

TEST_F(Drawables, RichTextTagsDrawTheirStyles)
{
    const struct {
        const char* xml;
        std::function<void(const Rect& plain)> check;
    } cases[] = {
        {"<b>II</b>",
         [](const Rect& plain) { EXPECT_EQ(coveredBox().size.width, plain.size.width + 2); }},
        {"<i>II</i>",
         [](const Rect& plain) {
             const int bottom = static_cast<int>(plain.getMinY()), top = static_cast<int>(plain.getMaxY()) - 1;
             EXPECT_GT(meanX(top - 3, top) - meanX(bottom, bottom + 3), 2.0f);
         }},
        {"<u>II</u>",
         [](const Rect& plain) {
             int row = 0;
             ASSERT_TRUE(unbrokenRow(static_cast<int>(plain.getMinX()), static_cast<int>(plain.getMaxX()) - 1, &row));
             EXPECT_LT(row, plain.getMinY());
         }},
    };
    auto show = [&](const std::string& xml) {
        scene->removeAllChildren();
        ValueMap defaults = {{ui::RichText::kFontSize, Value(24.0f)}, {ui::RichText::kFontColor, Value("#FF0000")}};
        ui::RichText* text = ui::RichText::createWithXML(xml, defaults);
        EXPECT_NE(text, nullptr) << xml;
        text->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
        scene->addChild(text);
        frame();
        return text;
    };
    show("II");
    const Rect plain = coveredBox();
    ASSERT_GT(plain.size.width, 4);
    EXPECT_FALSE(unbrokenRow(static_cast<int>(plain.getMinX()), static_cast<int>(plain.getMaxX()) - 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        show(c.xml);
        c.check(plain);
    }
}

TEST_F(Drawables, ParticleBatchTakesItsFirstSystemsBlendFunction)
{
    Texture2D* white = makeTexture(std::vector<std::vector<Pixel>>(4, std::vector<Pixel>(4, kWhite)));
    auto* fire = ParticleSystemQuad::createWithTotalParticles(1);
    fire->setTexture(white);
    fire->setDuration(ParticleSystem::DURATION_INFINITY);
    fire->setEmissionRate(100);
    fire->setLife(10);
    fire->setStartSize(10);
    fire->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    fire->setStartColor(Color4F(0, 1, 0, 1));
    fire->setEndColor(Color4F(0, 1, 0, 1));
    fire->setBlendAdditive(true);
    fire->setPosition(30, 30);
    auto* batch = ParticleBatchNode::createWithTexture(white);
    batch->addChild(fire);
    EXPECT_TRUE(batch->getBlendFunc() == BlendFunc::ADDITIVE);
    scene->addChild(batch);
    frame();
    frame();
    // Added to the blue below: cyan, not the particle's plain green.
    EXPECT_EQ(readPixel(30, 30), (Pixel{0, 255, 255}));
}

} // namespace
