// Skeletons drawn by the director on the real headless GL context and read
// back with glReadPixels: knight.json / knight.atlas (a 16 x 16 page of red,
// green, blue and white quarters) at (48, 20) over black. Body (red) and
// shield (green) stand at (48, 30), shield on top; the cape mesh (blue) at
// (32, 30) under the additive red glow; the yellow-tinted white blade at
// (52, 40).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Scene.h"
#include "SkeletonRenderer.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

using namespace cc;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

struct Pixel {
    int r, g, b;
};

Pixel readPixel(int x, int y)
{
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

struct Expected {
    int x, y;
    Pixel colour;
    const char* what;
};

// Within 2 of each channel (half-alpha blends round either way).
void expectPixels(std::initializer_list<Expected> expected)
{
    for (const Expected& e : expected) {
        const Pixel p = readPixel(e.x, e.y);
        EXPECT_TRUE(std::abs(p.r - e.colour.r) <= 2 && std::abs(p.g - e.colour.g) <= 2 &&
                    std::abs(p.b - e.colour.b) <= 2)
            << e.what << " at " << e.x << ", " << e.y << ": (" << p.r << ", " << p.g << ", " << p.b << ")";
    }
}

// With SPINE_FRAME_DIR set, the frame is kept there as a PNG to look at.
void keepFrame(const char* name)
{
    const char* folder = std::getenv("SPINE_FRAME_DIR");
    if (!folder)
        return;
    std::vector<unsigned char> rows(kWidth * kHeight * 4), flipped(rows.size());
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&rows[(kHeight - 1 - y) * kWidth * 4], kWidth * 4, &flipped[y * kWidth * 4]);
    Image image;
    if (image.initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), kWidth, kHeight, 8))
        image.saveToFile(std::string(folder) + "/" + name + ".png", false);
}

class SpineDraw : public testing::Test {
protected:
    void SetUp() override
    {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createWithRect("spine", Rect(0, 0, kWidth, kHeight), 1.0f, false);
        ASSERT_TRUE(view->isOpenGLReady()) << "no headless GL context";
        director->setOpenGLView(view);
        director->setClearColor(Color4F(0, 0, 0, 1));
        scene = Scene::create();
        director->replaceScene(scene);
        knight = spine::SkeletonAnimation::createWithJsonFile("knight.json", "knight.atlas", 1);
        ASSERT_NE(knight, nullptr);
        knight->setPosition(48, 20);
        scene->addChild(knight);
    }
    void TearDown() override
    {
        director->setOpenGLView(nullptr);
        director->setClearColor(Color4F(0, 0, 0, 0));
    }
    void frame() { director->mainLoop(0); }

    Director* director = Director::getInstance();
    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
    spine::SkeletonAnimation* knight = nullptr;
};

TEST_F(SpineDraw, RegionsAndMeshesInDrawOrderWithColourAndBlend)
{
    frame();
    expectPixels({
        {48, 30, {0, 255, 0}, "shield over body"},
        {30, 28, {255, 0, 255}, "additive red glow over the blue cape"},
        {52, 40, {255, 255, 0}, "white blade tinted by its slot"},
        {70, 30, {0, 0, 0}, "nothing right of the skeleton"},
    });
    // fade at 0.5 s: body drawn over shield at half alpha, the blade gone.
    knight->setAnimation(0, "fade", false);
    knight->update(0.5f);
    frame();
    expectPixels({
        {48, 30, {128, 128, 0}, "half-faded body over shield"},
        {52, 40, {0, 0, 0}, "no blade"},
    });
    // The node's opacity and the skeleton's colour multiply in.
    knight->setOpacity(0);
    frame();
    expectPixels({{30, 28, {0, 0, 0}, "transparent node"}});
}

TEST_F(SpineDraw, StraightAlphaAndDebugLines)
{
    // Nothing of the attachments shows with the skeleton's alpha at 0;
    // the debug lines still do: bone lines red, slot outlines blue.
    knight->setPosition(48.5f, 20.5f);
    knight->getSkeleton()->color.a = 0;
    knight->setDebugBonesEnabled(true);
    knight->setDebugSlotsEnabled(true);
    frame();
    expectPixels({
        {52, 35, {255, 0, 0}, "the arm's bone line from (4, 10) to (4, 20)"},
        {28, 30, {0, 0, 255}, "the cape's left edge"},
        {32, 32, {0, 0, 0}, "inside the cape"},
    });
    // Straight alpha: the colour is not multiplied by alpha; with the
    // straight blend function the half-faded body still mixes half and half.
    knight->getSkeleton()->color.a = 1;
    knight->setDebugBonesEnabled(false);
    knight->setDebugSlotsEnabled(false);
    knight->setPremultipliedAlpha(false);
    knight->setAnimation(0, "fade", false);
    knight->update(0.5f);
    frame();
    expectPixels({{48, 30, {128, 128, 0}, "half-faded body over shield, straight alpha"}});
}

TEST_F(SpineDraw, ClippedSlotsShowOnlyInsideThePolygonAndStillBatch)
{
    // clip.json at (48, 32): a white 40 x 40 square (28..68, 12..52) clipped
    // by the triangle of its lower left half, then a red 8 x 8 square at
    // (78, 32) after the clip's end slot.
    knight->setVisible(false);
    auto* clipped = spine::SkeletonAnimation::createWithJsonFile("clip.json", "knight.atlas", 1);
    ASSERT_NE(clipped, nullptr);
    clipped->setPosition(48, 32);
    scene->addChild(clipped);
    director->getRenderer()->resetDrawCalls();
    frame();
    keepFrame("clip_triangle");
    EXPECT_EQ(director->getRenderer()->getDrawCalls(), 1u) << "clipped and unclipped slots in one draw";
    expectPixels({
        {34, 18, {255, 255, 255}, "inside the triangle"},
        {60, 16, {255, 255, 255}, "inside near the long edge"},
        {40, 44, {0, 0, 0}, "square outside the triangle"},
        {64, 48, {0, 0, 0}, "the square's far corner"},
        {78, 32, {255, 0, 0}, "the slot after the end, whole"},
    });
    // The U-shaped polygon, given clockwise: the notch in the middle is cut out.
    ASSERT_TRUE(clipped->setAttachment("clip", "notch"));
    frame();
    keepFrame("clip_notch");
    expectPixels({
        {48, 44, {0, 0, 0}, "in the notch"},
        {48, 30, {0, 0, 0}, "the notch's bottom"},
        {34, 44, {255, 255, 255}, "left arm"},
        {62, 44, {255, 255, 255}, "right arm"},
        {48, 18, {255, 255, 255}, "below the notch"},
        {78, 32, {255, 0, 0}, "the slot after the end, whole"},
    });
}

TEST_F(SpineDraw, ASkinSwitchShowsTheNewSkinsAttachmentsWhereTheOldOnesShowed)
{
    // skins.json at (48, 32): "head" at 38 and "hand" at 58 across, "badge"
    // (default skin, white) 10 up. Skin "plain" shows a red head and a blue
    // hand; "fancy" only a green head. The attachments' own names differ
    // from their names in the skins, as the editor writes them.
    knight->setVisible(false);
    auto* figure = spine::SkeletonAnimation::createWithJsonFile("skins.json", "knight.atlas", 1);
    ASSERT_NE(figure, nullptr);
    figure->setPosition(48, 32);
    scene->addChild(figure);
    spine::Skeleton* skeleton = figure->getSkeleton();
    auto pathOf = [skeleton](const char* slot) {
        const spine::Attachment* attachment = skeleton->findSlot(slot)->attachment;
        return attachment != nullptr ? attachment->path : std::string("(none)");
    };
    ASSERT_TRUE(figure->setSkin("plain"));
    frame();
    keepFrame("skin_plain");
    expectPixels({
        {38, 32, {255, 0, 0}, "the plain head"},
        {58, 32, {0, 0, 255}, "the plain hand"},
        {48, 42, {255, 255, 255}, "the badge"},
    });
    // A slot the script cleared stays clear: the switch sets nothing up.
    ASSERT_TRUE(skeleton->setAttachment("badge", ""));
    ASSERT_TRUE(figure->setSkin("fancy"));
    frame();
    keepFrame("skin_fancy");
    EXPECT_EQ(pathOf("head"), "green");
    EXPECT_EQ(pathOf("hand"), "blue");
    EXPECT_EQ(pathOf("badge"), "(none)");
    expectPixels({
        {38, 32, {0, 255, 0}, "the fancy head in the plain one's place"},
        {58, 32, {0, 0, 255}, "the plain hand, which fancy does not have"},
        {48, 42, {0, 0, 0}, "the badge the script cleared"},
    });
    // Back again: the head the fancy skin showed becomes the plain one.
    ASSERT_TRUE(figure->setSkin("plain"));
    EXPECT_EQ(pathOf("head"), "red");
    EXPECT_EQ(pathOf("hand"), "blue");
}

TEST_F(SpineDraw, DarkColoursTintTheTexturesDarkParts)
{
    // tint.json at (48, 32): red squares at 28, 48 and 68 across. The first
    // has no dark colour; the second is lit half red (light 80ffffff) with
    // dark 0080ff: its red texel takes light red and the dark green and blue,
    // (128, 128, 255); the third, white, shows only the light colour.
    knight->setVisible(false);
    auto* tint = spine::SkeletonAnimation::createWithJsonFile("tint.json", "knight.atlas", 1);
    ASSERT_NE(tint, nullptr);
    tint->setPosition(48, 32);
    scene->addChild(tint);
    director->getRenderer()->resetDrawCalls();
    frame();
    keepFrame("tint_setup");
    // One texture, one blend function: one two-colour draw, counted.
    EXPECT_EQ(director->getRenderer()->getDrawCalls(), 1u);
    expectPixels({
        {28, 32, {255, 0, 0}, "no dark colour"},
        {48, 32, {128, 128, 255}, "light on red, dark on the rest"},
        {68, 32, {128, 255, 255}, "white takes the light colour only"},
    });
    // twoColor keys: the dark colour from black to magenta over a second.
    const struct {
        const char* animation;
        float time;
        Pixel tinted;
        const char* what;
    } rows[] = {
        {"shift", 0, {255, 0, 0}, "dark black: as one colour"},
        {"shift", 0.5f, {255, 0, 128}, "dark half magenta"},
        {"shift", 1, {255, 0, 255}, "dark magenta"},
        // Half alpha, premultiplied: light and dark both halved over black.
        {"fade", 0, {128, 64, 128}, "half alpha"},
    };
    for (const auto& row : rows) {
        tint->setAnimation(0, row.animation, false);
        tint->update(row.time);
        frame();
        expectPixels({{48, 32, row.tinted, row.what}});
    }
    keepFrame("tint_fade");
}

// Each picture corner's colour at four places of the attachment drawn at
// (left, bottom) 32 across and 16 up: red, green above blue, white.
void expectPicture(int left, int bottom, const char* what)
{
    const std::string name(what);
    expectPixels({
        {left + 8, bottom + 12, {255, 0, 0}, (name + ": top left").c_str()},
        {left + 24, bottom + 12, {0, 255, 0}, (name + ": top right").c_str()},
        {left + 8, bottom + 4, {0, 0, 255}, (name + ": bottom left").c_str()},
        {left + 24, bottom + 4, {255, 255, 255}, (name + ": bottom right").c_str()},
    });
}

TEST_F(SpineDraw, RotatedRegionsShowTheirPictureUpright)
{
    // turned.atlas (3.8 export) holds one picture twice: as it is, and
    // turned counter-clockwise ("rotate: true"). turned.json at (48, 32)
    // shows the first as a region at (8, 36), the turned one as a region at
    // (56, 36) and as a mesh at (32, 6), each 32 x 16.
    knight->setVisible(false);
    auto* turned = spine::SkeletonAnimation::createWithJsonFile("turned.json", "turned.atlas", 1);
    ASSERT_NE(turned, nullptr);
    turned->setPosition(48, 32);
    scene->addChild(turned);
    frame();
    keepFrame("turned");
    expectPicture(8, 36, "region, not turned");
    expectPicture(56, 36, "region, turned");
    expectPicture(32, 6, "mesh, turned");
}

TEST_F(SpineDraw, ClipEndingAtItsOwnSlotClipsWhatFollows)
{
    // coin.json at (48, 32): a blue 32 x 32 coin, then an octagonal clip
    // (its end its own slot, as the editor writes it) and an additive white
    // shine 8 across and 48 up, swept from x -24 to 24 over a second.
    knight->setVisible(false);
    auto* coin = spine::SkeletonAnimation::createWithJsonFile("coin.json", "knight.atlas", 1);
    ASSERT_NE(coin, nullptr);
    coin->setPosition(48, 32);
    scene->addChild(coin);
    frame();
    keepFrame("coin_setup");
    expectPixels({
        {48, 32, {255, 255, 255}, "shine over the coin"},
        {48, 52, {0, 0, 0}, "shine above the coin, clipped"},
        {48, 12, {0, 0, 0}, "shine below the coin, clipped"},
        {34, 18, {0, 0, 255}, "the coin's corner outside the clip, drawn before it"},
    });
    // At 0.75 s the shine stands at x 12: across the octagon's slanted edge.
    coin->setAnimation(0, "sweep", false);
    coin->update(0.75f);
    frame();
    keepFrame("coin_sweep");
    expectPixels({
        {60, 32, {255, 255, 255}, "shine inside the octagon"},
        {60, 45, {0, 0, 255}, "the coin's corner, the shine clipped off it"},
        {60, 52, {0, 0, 0}, "above the coin"},
    });
}

TEST_F(SpineDraw, PremultipliedPagesAreNotPremultipliedAgain)
{
    // glass.json at (48, 32): a half-transparent red square at (36, 32) and
    // an opaque white one at (60, 32), each 16 x 16, over black. glass.atlas
    // (3.8, no flag) has straight colours; glass-pma.atlas says "pma: true"
    // of a page of premultiplied ones. Both show half red, (128, 0, 0).
    knight->setVisible(false);
    // The premultiplied page loaded the usual way first (premultiplied again,
    // as a sprite would have it) must not be taken for the atlas page.
    ASSERT_NE(director->getTextureCache()->addImage("glass-pma.png"), nullptr);
    for (const char* atlas : {"glass.atlas", "glass-pma.atlas"}) {
        auto* glass = spine::SkeletonAnimation::createWithJsonFile("glass.json", atlas, 1);
        ASSERT_NE(glass, nullptr) << atlas;
        EXPECT_TRUE(glass->isPremultipliedAlpha()) << atlas;
        glass->setPosition(48, 32);
        scene->addChild(glass);
        frame();
        keepFrame(atlas);
        expectPixels({
            {36, 32, {128, 0, 0}, atlas},
            {60, 32, {255, 255, 255}, atlas},
        });
        glass->removeFromParent();
    }
}

}  // namespace
