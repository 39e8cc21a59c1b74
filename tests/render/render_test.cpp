// Frames drawn by the director on the real headless GL context and read
// back with glReadPixels: sprites, coloured layers, labels and draw nodes
// land where their nodes stand, in their colours and in z order.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "2d/ClippingNode.h"
#include "2d/ClippingRectangleNode.h"
#include "2d/Director.h"
#include "2d/DrawNode.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Label.h"
#include "2d/Layer.h"
#include "2d/NodeGrid.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystem.h"
#include "2d/ProgressTimer.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "actions/ActionGrid3D.h"
#include "actions/Transition.h"
#include "actions/TransitionPageTurn.h"
#include "actions/TransitionProgress.h"
#include "extension/ControlSwitch.h"
#include "extension/ScrollView.h"
#include "extension/TableView.h"
#include "renderer/GLProgramState.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"
#include "tilemaps/ExperimentalTMX.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIScrollView.h"

#include "render_support.h"

using namespace cc;

namespace {

TEST_F(Render, SpriteStandsWhereItsNodeIsOnTheClearColour)
{
    Sprite* sprite = solidSprite(kRed, 20, 10);
    sprite->setPosition(30, 20); // covers x 20..40, y 15..25
    scene->addChild(sprite);
    frame();
    expectPixels({
        {30, 20, kRed},
        {22, 16, kRed},
        {38, 24, kRed},
        {17, 20, kBlue},
        {43, 20, kBlue},
        {30, 28, kBlue},
        {80, 50, kBlue},
    });

    // Moved, the next frame draws it at its new place only.
    sprite->setPosition(70, 45);
    frame();
    EXPECT_EQ(readPixel(70, 45), kRed);
    EXPECT_EQ(readPixel(30, 20), kBlue);

    // Hidden or fully transparent, it leaves the clear colour.
    sprite->setVisible(false);
    frame();
    EXPECT_EQ(readPixel(70, 45), kBlue);
    sprite->setVisible(true);
    sprite->setOpacity(0);
    frame();
    EXPECT_EQ(readPixel(70, 45), kBlue);
}

// A design resolution other than the frame's is drawn scaled onto the frame
// by its policy: show-all keeps the aspect ratio and centres the scene.
TEST_F(Render, DesignResolutionScalesTheSceneOntoTheFrame)
{
    const struct {
        float width, height;
        std::initializer_list<Expected> pixels;
    } cases[] = {
        // 48 x 32 on 96 x 64: twice the size; the box covers x 40..56, y 24..40.
        {48, 32, {{41, 25, kRed}, {55, 39, kRed}, {38, 32, kBlue}, {58, 32, kBlue}, {48, 42, kBlue}}},
        // 48 x 48: 4/3 the size, the scene 64 x 64 at x 16..80; the box covers
        // x 42.7..53.3, y 26.7..37.3, and the design's left edge is at x 16.
        {48, 48, {{44, 28, kRed}, {52, 36, kRed}, {40, 32, kBlue}, {55, 32, kBlue}}},
    };
    Sprite* box = solidSprite(kRed, 8, 8);
    box->setPosition(24, 16);
    scene->addChild(box);
    for (const auto& c : cases) {
        view->setDesignResolutionSize(c.width, c.height, ResolutionPolicy::SHOW_ALL);
        EXPECT_EQ(director->getWinSize(), Size(c.width, c.height));
        frame();
        expectPixels(c.pixels);
    }
}

TEST_F(Render, SpriteTextureRectFlipsColourAndTransform)
{
    // Columns red | green | white | white: the rect picks the first two.
    Texture2D* texture = makeTexture({{kRed, kGreen, kWhite, kWhite}, {kRed, kGreen, kWhite, kWhite}});
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2));
    sprite->setScale(10); // 20 x 20 around its position
    sprite->setPosition(30, 30);
    scene->addChild(sprite);
    frame();
    EXPECT_EQ(readPixel(25, 30), kRed);
    EXPECT_EQ(readPixel(35, 30), kGreen);

    sprite->setFlippedX(true);
    frame();
    EXPECT_EQ(readPixel(25, 30), kGreen);
    EXPECT_EQ(readPixel(35, 30), kRed);

    // The colour tints the texture: green becomes black, white stays red.
    sprite->setFlippedX(false);
    sprite->setTextureRect(Rect(1, 0, 2, 2)); // green | white
    sprite->setColor(Color3B(255, 0, 0));
    frame();
    EXPECT_EQ(readPixel(25, 30), (Pixel{0, 0, 0}));
    EXPECT_EQ(readPixel(35, 30), kRed);

    // A frame stored turned a quarter clockwise: its left column is the
    // texture's top row.
    Sprite* turned = Sprite::createWithTexture(makeTexture({{kRed}, {kGreen}}), Rect(0, 0, 2, 1), true);
    turned->setScale(10);
    turned->setPosition(70, 30);
    scene->addChild(turned);
    frame();
    expectPixels({
        {65, 30, kRed},
        {75, 30, kGreen},
        {70, 37, kBlue},
    });
    turned->setFlippedX(true);
    frame();
    EXPECT_EQ(readPixel(65, 30), kGreen);
    EXPECT_EQ(readPixel(75, 30), kRed);
    turned->removeFromParent();

    // A parent's rotation carries over: turned half a turn, left and right swap.
    sprite->setColor(Color3B::WHITE);
    sprite->setTextureRect(Rect(0, 0, 2, 2));
    sprite->setPosition(0, 0);
    Node* holder = Node::create();
    holder->setPosition(60, 30);
    holder->setRotation(180);
    sprite->retain();
    sprite->removeFromParent();
    holder->addChild(sprite);
    sprite->release();
    scene->addChild(holder);
    frame();
    EXPECT_EQ(readPixel(55, 30), kGreen);
    EXPECT_EQ(readPixel(65, 30), kRed);
}

// A content size set apart from the frame's: stretched over it with the
// stretch flag on, the frame at its own size in its middle with it off.
TEST_F(Render, SpriteStretchesToItsContentSizeWhileStretchIsOn)
{
    // 4 x 4: red on the left, green on the right.
    Texture2D* texture = makeTexture(std::vector<std::vector<Pixel>>(4, {kRed, kRed, kGreen, kGreen}));
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(48, 32);
    sprite->setContentSize(Size(40, 20)); // x 28..68, y 22..42
    scene->addChild(sprite);
    frame();
    expectPixels({
        {30, 24, kRed},
        {46, 40, kRed},
        {50, 24, kGreen},
        {66, 40, kGreen},
        {26, 32, kBlue},
        {70, 32, kBlue},
        {48, 44, kBlue},
    });

    // Off: the 4 x 4 picture at the middle (x 46..50, y 30..34).
    sprite->setStretchEnabled(false);
    frame();
    expectPixels({
        {47, 31, kRed},
        {49, 33, kGreen},
        {44, 32, kBlue},
        {30, 24, kBlue},
        {66, 40, kBlue},
        {48, 36, kBlue},
    });

    // On again, and a content size equal to the frame's draws it as is.
    sprite->setStretchEnabled(true);
    sprite->setContentSize(Size(4, 4));
    frame();
    expectPixels({{47, 31, kRed}, {49, 33, kGreen}, {44, 32, kBlue}, {52, 32, kBlue}});
}

TEST_F(Render, HalfOpaqueSpriteBlendsWithWhatIsBelow)
{
    Sprite* sprite = solidSprite(kRed, 20, 20);
    sprite->setPosition(30, 30);
    sprite->setOpacity(128);
    scene->addChild(sprite);
    frame();
    const Pixel p = readPixel(30, 30);
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.b, 127, 2);
}

// A 40 x 20 sprite at the middle turned 60 degrees about x or y, seen
// through the default perspective: the side turned toward the eye is larger.
TEST_F(Render, Rotation3DTurnsTheNodeInPerspective)
{
    struct Case {
        const char* name;
        Vec3 rotation;
        std::vector<Expected> pixels;
    };
    const std::vector<Case> cases = {
        // About y: the left edge comes nearer (x 33..56, taller at the left).
        {"about y", Vec3(0, 60, 0),
         {{36, 32, kRed}, {35, 44, kRed}, {31, 32, kBlue}, {57, 32, kBlue}, {53, 43, kBlue}}},
        // About x: the top edge comes nearer (y 28..38, wider at the top).
        {"about x", Vec3(60, 0, 0),
         {{48, 36, kRed}, {27, 37, kRed}, {48, 40, kBlue}, {48, 26, kBlue}, {27, 28, kBlue}}},
        {"flat again", Vec3(0, 0, 0), {{30, 24, kRed}, {66, 40, kRed}, {48, 44, kBlue}, {70, 32, kBlue}}},
    };
    Sprite* sprite = solidSprite(kRed, 40, 20);
    sprite->setPosition(48, 32);
    scene->addChild(sprite);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sprite->setRotation3D(c.rotation);
        frame();
        for (const Expected& e : c.pixels)
            EXPECT_EQ(readPixel(e.x, e.y), e.colour) << "at " << e.x << ", " << e.y;
    }
}

TEST_F(Render, LayerColourFillsItsRectangle)
{
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 30, 20);
    layer->setPosition(40, 10); // x 40..70, y 10..30
    scene->addChild(layer);
    LayerColor* whole = LayerColor::create(Color4B(255, 255, 255, 255));
    whole->setLocalZOrder(-1);
    scene->addChild(whole);
    frame();
    expectPixels({
        {41, 11, kGreen},
        {69, 29, kGreen},
        {38, 20, kWhite},
        {72, 20, kWhite},
        {1, 1, kWhite},
        {kWidth - 2, kHeight - 2, kWhite},
    });

    // A gradient runs from its start colour at the top to its end colour at
    // the bottom.
    layer->removeFromParent();
    LayerGradient* gradient = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    gradient->setContentSize(Size(40, 40));
    gradient->setPosition(10, 10);
    scene->addChild(gradient);
    frame();
    const Pixel top = readPixel(30, 48), bottom = readPixel(30, 11);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 55);
    EXPECT_LT(bottom.r, 55);
    EXPECT_GT(bottom.b, 200);
}

TEST_F(Render, ZOrderDecidesWhatIsOnTop)
{
    // Added red first with the higher z: red must win where they overlap.
    Sprite* red = solidSprite(kRed, 30, 30);
    red->setPosition(30, 30);
    Sprite* green = solidSprite(kGreen, 30, 30);
    green->setPosition(50, 30);
    scene->addChild(red, 2);
    scene->addChild(green, 1);
    frame();
    expectPixels({
        {40, 30, kRed},
        {25, 30, kRed},
        {60, 30, kGreen},
    });

    // Equal z: the later arrival is drawn last.
    red->setLocalZOrder(1);
    red->updateOrderOfArrival();
    frame();
    EXPECT_EQ(readPixel(40, 30), kRed);
    green->updateOrderOfArrival();
    scene->reorderChild(green, 1);
    frame();
    EXPECT_EQ(readPixel(40, 30), kGreen);

    // A child below zero is drawn under its parent, one above over it.
    // The green sprite is 4 x 4 in its own space, scaled to 30 x 30: the
    // child stands at its centre, 15 x 15 on screen.
    Sprite* under = solidSprite(kWhite, 2, 2);
    under->setPosition(2, 2);
    green->addChild(under, -1);
    frame();
    EXPECT_EQ(readPixel(50, 30), kGreen);
    under->setLocalZOrder(1);
    frame();
    EXPECT_EQ(readPixel(50, 30), kWhite);

    // The global z order comes before the tree's order.
    red->setGlobalZOrder(5);
    frame();
    EXPECT_EQ(readPixel(40, 30), kRed);
}

TEST_F(Render, DrawNodeFillsShapesAndDrawsLines)
{
    DrawNode* node = DrawNode::create(3.0f);
    node->drawSolidRect(Vec2(5, 5), Vec2(25, 25), Color4F(1, 0, 0, 1));
    node->drawTriangle(Vec2(40, 5), Vec2(60, 5), Vec2(50, 25), Color4F(0, 1, 0, 1));
    node->drawLine(Vec2(70, 10), Vec2(90, 10), Color4F(1, 1, 1, 1));
    node->drawDot(Vec2(80, 45), 6, Color4F(1, 0, 0, 1));
    scene->addChild(node);
    frame();
    EXPECT_EQ(readPixel(15, 15), kRed);
    EXPECT_EQ(readPixel(50, 10), kGreen);
    EXPECT_EQ(readPixel(41, 22), kBlue); // outside the triangle's slanted side
    expectPixels({
        {80, 10, kWhite},
        {80, 14, kBlue},
        {80, 45, kRed},
        {80, 53, kBlue},
    });

    node->clear();
    frame();
    EXPECT_EQ(readPixel(15, 15), kBlue);
}

TEST_F(Render, ClippingKeepsChildrenInsideTheRectangleOrTheStencil)
{
    // A red square 40 x 40 centred at (30, 30), clipped to x 20..30, y 20..40.
    ClippingRectangleNode* rectangle = ClippingRectangleNode::create(Rect(10, 0, 10, 20));
    rectangle->setPosition(10, 20);
    Sprite* red = solidSprite(kRed, 40, 40);
    red->setPosition(20, 10);
    rectangle->addChild(red);
    scene->addChild(rectangle);

    // A green square 40 x 40 centred at (70, 30) through a triangle stencil.
    DrawNode* triangle = DrawNode::create();
    triangle->drawTriangle(Vec2(50, 10), Vec2(90, 10), Vec2(50, 50), Color4F(1, 1, 1, 1));
    ClippingNode* clipping = ClippingNode::create(triangle);
    Sprite* green = solidSprite(kGreen, 40, 40);
    green->setPosition(70, 30);
    clipping->addChild(green);
    scene->addChild(clipping);
    frame();

    expectPixels({
        {25, 30, kRed},
        {15, 30, kBlue},
        {35, 30, kBlue},
        {25, 45, kBlue},
        {55, 15, kGreen},
        {85, 45, kBlue},
    });
    // Nothing outside clipping nodes is clipped.
    EXPECT_EQ(readPixel(2, 2), kBlue);

    clipping->setInverted(true);
    rectangle->setClippingEnabled(false);
    frame();
    expectPixels({
        {55, 15, kBlue},
        {85, 45, kGreen},
        {15, 30, kRed},
        {35, 30, kRed},
    });
}

TEST_F(Render, ClippingAlphaThresholdKeepsOnlyTheStencilsOpaquePixels)
{
    // A 4 x 4 stencil image, its left half opaque and its right half clear,
    // shown 40 x 40 around (48, 32).
    std::vector<unsigned char> data;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            data.insert(data.end(), {255, 255, 255, static_cast<unsigned char>(x < 2 ? 255 : 0)});
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888, 4, 4,
                          Size(4, 4));
    texture->setAliasTexParameters();
    texture->autorelease();
    Sprite* stencil = Sprite::createWithTexture(texture);
    stencil->setScale(10);
    stencil->setPosition(48, 32);
    ClippingNode* clipping = ClippingNode::create(stencil);
    Sprite* red = solidSprite(kRed, 96, 64);
    red->setPosition(48, 32);
    clipping->addChild(red);
    scene->addChild(clipping);

    frame();
    expectPixels({{35, 32, kRed}, {60, 32, kRed}, {20, 32, kBlue}}); // the whole quad marks
    clipping->setAlphaThreshold(0.5f);
    frame();
    expectPixels({{35, 32, kRed}, {60, 32, kBlue}, {20, 32, kBlue}}); // only the opaque half
}

TEST_F(Render, NestedClippingNodesClipToEveryEnclosingStencil)
{
    auto rectangle = [](float x1, float y1, float x2, float y2) {
        DrawNode* shape = DrawNode::create();
        shape->drawSolidRect(Vec2(x1, y1), Vec2(x2, y2), Color4F(1, 1, 1, 1));
        return shape;
    };
    ClippingNode* left = ClippingNode::create(rectangle(0, 0, 48, 64));
    ClippingNode* top = ClippingNode::create(rectangle(0, 32, 96, 64));
    top->addChild(solidSprite(kRed, 96, 64));
    top->getChildren().at(0)->setPosition(48, 32);
    left->addChild(top);
    scene->addChild(left);
    frame();
    expectPixels({{20, 50, kRed}, {70, 50, kBlue}, {20, 10, kBlue}, {70, 10, kBlue}});

    top->setInverted(true);
    frame();
    expectPixels({{20, 10, kRed}, {20, 50, kBlue}, {70, 10, kBlue}});
}

TEST_F(Render, ScissorClipsNestAndCutClippingLayouts)
{
    // Rectangle clips inside each other draw in their intersection.
    ClippingRectangleNode* outer = ClippingRectangleNode::create(Rect(0, 0, 48, 64));
    ClippingRectangleNode* inner = ClippingRectangleNode::create(Rect(24, 0, 72, 32));
    Sprite* red = solidSprite(kRed, 96, 64);
    red->setPosition(48, 32);
    inner->addChild(red);
    outer->addChild(inner);
    // After the inner clip ends, the outer one still holds for later children.
    Sprite* green = solidSprite(kGreen, 96, 8);
    green->setPosition(48, 60);
    outer->addChild(green);
    scene->addChild(outer);
    frame();
    expectPixels({{30, 10, kRed}, {10, 10, kBlue}, {60, 10, kBlue}, {30, 50, kBlue}, {10, 60, kGreen}, {60, 60, kBlue}});
    outer->removeFromParent();

    // A scroll view (a clipping layout) shows its container's content inside itself only.
    auto* view = ui::ScrollView::create();
    view->setContentSize(Size(40, 30));
    view->setPosition(Vec2(20, 20)); // covers 20..60 x 20..50
    Sprite* content = solidSprite(kRed, 96, 64);
    content->setPosition(48, 32);
    view->addChild(content);
    scene->addChild(view);
    frame();
    expectPixels({{40, 35, kRed}, {10, 35, kBlue}, {70, 35, kBlue}, {40, 10, kBlue}, {40, 58, kBlue}});
    view->setClippingEnabled(false);
    frame();
    expectPixels({{40, 35, kRed}, {70, 35, kRed}});
}

// The extension scroll view and table view show their container inside the
// view rectangle only, while they clip to bounds.
TEST_F(Render, ExtensionScrollViewsClipTheirContainerToTheView)
{
    // One red cell of 96 x 100, larger than the view every way.
    struct OneCell : extension::TableViewDataSource {
        Size cellSizeForTable(extension::TableView*) override { return Size(96, 100); }
        ssize_t numberOfCells(extension::TableView*) override { return 1; }
        extension::TableViewCell* cellAtIndex(extension::TableView*, ssize_t) override
        {
            auto* cell = extension::TableViewCell::create();
            Sprite* red = solidSprite(kRed, 96, 100);
            red->setPosition(48, 50);
            cell->addChild(red);
            return cell;
        }
    } cells;
    struct Case {
        const char* name;
        std::function<extension::ScrollView*()> make;
    };
    const std::vector<Case> cases = {
        {"scroll view",
         [] {
             auto* view = extension::ScrollView::create(Size(40, 30));
             Sprite* content = solidSprite(kRed, 96, 100);
             content->setPosition(48, 50);
             view->addChild(content);
             return view;
         }},
        {"table view", [&cells] { return extension::TableView::create(&cells, Size(40, 30)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extension::ScrollView* view = c.make();
        ASSERT_NE(view, nullptr);
        view->setPosition(20, 20); // covers 20..60 x 20..50
        scene->addChild(view);
        frame();
        expectPixels({{40, 35, kRed}, {70, 35, kBlue}, {10, 35, kBlue}, {90, 10, kBlue}});
        view->setClippingToBounds(false);
        frame();
        expectPixels({{40, 35, kRed}, {70, 35, kRed}});
        view->removeFromParent();
    }
}

// The switch's on and off sprites, thumb and labels show only where its mask
// is opaque: a 40 x 20 mask opaque over x 4..36, y 5..15, with sprites larger
// than the mask.
TEST_F(Render, ControlSwitchDrawsThroughItsMask)
{
    std::vector<unsigned char> data;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            data.insert(data.end(),
                        {255, 255, 255, static_cast<unsigned char>(x >= 4 && x < 36 && y >= 5 && y < 15 ? 255 : 0)});
    auto* maskTexture = new Texture2D();
    maskTexture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888, 40, 20,
                              Size(40, 20));
    maskTexture->autorelease();
    auto sized = [](const Pixel& colour, int width, int height) {
        return Sprite::createWithTexture(
            makeTexture(std::vector<std::vector<Pixel>>(height, std::vector<Pixel>(width, colour))));
    };
    auto* control = extension::ControlSwitch::create(Sprite::createWithTexture(maskTexture), sized(kRed, 60, 30),
                                                     sized(kGreen, 60, 30), sized(kWhite, 20, 20));
    ASSERT_NE(control, nullptr);
    control->setPosition(48, 32); // covers 28..68 x 22..42; the mask's opaque part 32..64 x 27..37
    scene->addChild(control);
    frame();
    // On: the on sprite left of the thumb, which stands at the right end.
    expectPixels({{38, 32, kRed}, {58, 32, kWhite}, {38, 24, kBlue}, {30, 32, kBlue}, {23, 32, kBlue},
                  {38, 40, kBlue}, {66, 32, kBlue}});
    control->setOn(false);
    frame();
    // Off: the thumb at the left end, the off sprite right of it.
    expectPixels({{38, 32, kWhite}, {56, 32, kGreen}, {56, 40, kBlue}, {66, 32, kBlue}, {30, 32, kBlue}});
}

// A lens over a grid node: a 16 x 16 red square at the middle is lifted
// toward the eye (larger) or, concave, pushed away (smaller).
TEST_F(Render, Lens3DLiftsTheGridUnderItsRadius)
{
    auto* node = NodeGrid::create();
    Sprite* square = solidSprite(kRed, 16, 16);
    square->setPosition(48, 32); // covers 40..56 x 24..40
    node->addChild(square);
    scene->addChild(node);
    auto* lens = Lens3D::create(10, Size(16, 16), Vec2(48, 32), 30);
    ASSERT_NE(lens, nullptr);
    node->runAction(lens);
    struct Case {
        const char* name;
        bool concave;
        std::vector<Expected> pixels;
    };
    const std::vector<Case> cases = {
        {"convex", false, {{50, 32, kRed}, {57, 32, kRed}, {38, 32, kRed}, {48, 42, kRed}, {64, 32, kBlue}}},
        {"concave", true, {{50, 32, kRed}, {55, 32, kBlue}, {40, 32, kBlue}, {48, 39, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lens->setConcave(c.concave);
        frame();
        frame();
        for (const Expected& e : c.pixels)
            EXPECT_EQ(readPixel(e.x, e.y), e.colour) << "at " << e.x << ", " << e.y;
    }
}

// A grid node draws its target (a node outside the scene) in its own
// space, after its children, and through its grid while that is active.
TEST_F(Render, GridNodeDrawsItsTargetInItsSpace)
{
    auto* node = NodeGrid::create();
    scene->addChild(node);
    Sprite* square = solidSprite(kRed, 8, 8);
    square->setPosition(10, 20); // covers 6..14 x 16..24 of the grid node
    node->setTarget(square);
    struct Case {
        const char* name;
        float x;
        std::vector<Expected> pixels;
    };
    const std::vector<Case> cases = {
        {"at the origin", 0, {{10, 20, kRed}, {40, 20, kBlue}}},
        {"moved right", 30, {{40, 20, kRed}, {10, 20, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setPositionX(c.x);
        frame();
        for (const Expected& e : c.pixels)
            EXPECT_EQ(readPixel(e.x, e.y), e.colour) << "at " << e.x << ", " << e.y;
    }

    // Through a lens over the target, now at the window's middle (covering
    // 44..52 x 28..36): lifted toward the eye, it covers more than its 8 x 8.
    node->setPosition(38, 12);
    auto* lens = Lens3D::create(10, Size(16, 16), Vec2(48, 32), 30);
    ASSERT_NE(lens, nullptr);
    node->runAction(lens);
    frame();
    frame();
    EXPECT_EQ(readPixel(48, 32), kRed) << "the target drawn through the grid";
    EXPECT_FALSE(readPixel(54, 32) == kBlue) << "the target drawn through the grid, lifted past its edge at 52";

    node->stopAllActions();
    node->setTarget(nullptr);
    frame();
    EXPECT_EQ(readPixel(48, 32), kBlue) << "no target, nothing drawn";
}

TEST_F(Render, NodeProgramStateReplacesTheDefaultProgram)
{
    Sprite* sprite = solidSprite(kRed, 20, 20);
    sprite->setPosition(30, 30);
    scene->addChild(sprite);
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 20, 20);
    layer->setPosition(60, 20);
    scene->addChild(layer);
    frame();
    EXPECT_EQ(readPixel(30, 30), kRed);
    EXPECT_EQ(readPixel(70, 30), kGreen);

    // A program that paints every fragment in its "u_paint" uniform.
    GLProgram* program = GLProgram::createWithByteArrays(
        "attribute vec4 a_position;\nuniform mat4 u_mvp;\nvoid main() { gl_Position = u_mvp * a_position; }\n",
        "uniform vec4 u_paint;\nvoid main() { gl_FragColor = u_paint; }\n");
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    state->setUniformVec4("u_paint", Vec4(1, 1, 1, 1));
    sprite->setGLProgramState(state);
    layer->setGLProgramState(state);
    frame();
    expectPixels({
        {30, 30, kWhite},
        {70, 30, kWhite},
        {50, 30, kBlue},
    });
}

} // namespace

TEST_F(Render, NineSliceSpriteKeepsItsCornersAndStretchesTheRest)
{
    // Corners red and blue, edges green, the centre white; the cap insets
    // cut out the middle pixel.
    Texture2D* texture = makeTexture({{kRed, kGreen, kBlue}, {kGreen, kWhite, kGreen}, {kBlue, kGreen, kRed}});
    auto* sprite = ui::Scale9Sprite::create();
    ASSERT_TRUE(sprite->updateWithSprite(Sprite::createWithTexture(texture), Rect(), false, Rect(1, 1, 1, 1)));
    sprite->setPreferredSize(Size(30, 30));
    sprite->setPosition(25, 25); // covers 10..40 on both axes
    scene->addChild(sprite);
    frame();
    expectPixels({
        {10, 39, kRed}, {39, 39, kBlue}, {10, 10, kBlue}, {39, 10, kRed}, // one-pixel corners
        {25, 39, kGreen}, {10, 25, kGreen}, {39, 25, kGreen}, {25, 10, kGreen}, // stretched edges
        {12, 37, kWhite}, {25, 25, kWhite}, {37, 12, kWhite}, // the stretched centre
        {9, 25, kBlue}, {41, 25, kBlue}, // the clear colour around it
    });

    // Without slicing the whole image fills the size: cells of 10 x 10.
    sprite->setScale9Enabled(false);
    frame();
    expectPixels({{15, 35, kRed}, {25, 35, kGreen}, {35, 35, kBlue}, {25, 25, kWhite}, {35, 15, kRed}});
}

TEST_F(Render, ParticlesAreQuadsOfTheirSizeSpinAndColourWhereTheyWereEmitted)
{
    // One red particle of size 10 that stays still for ten seconds.
    auto* system = ParticleSystemQuad::createWithTotalParticles(1);
    system->setTexture(makeTexture(std::vector<std::vector<Pixel>>(4, std::vector<Pixel>(4, kWhite))));
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setEmissionRate(100);
    system->setLife(10);
    system->setStartSize(10);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setStartColor(Color4F(1, 0, 0, 1));
    system->setEndColor(Color4F(1, 0, 0, 1));
    system->setPosition(30, 30);
    scene->addChild(system);
    frame(); // the scene starts running
    frame();
    ASSERT_EQ(system->getParticleCount(), 1u);
    expectPixels({{30, 30, kRed}, {27, 33, kRed}, {36, 30, kBlue}, {30, 24, kBlue}});

    // A free particle stays where it was emitted; a grouped one moves with the system.
    system->setPosition(60, 30);
    frame();
    expectPixels({{30, 30, kRed}, {60, 30, kBlue}});
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    frame();
    expectPixels({{30, 30, kBlue}, {60, 30, kRed}});

    // Spun by 45 degrees the square reaches further along the axes.
    system->setStartSpin(45);
    system->setEndSpin(45);
    system->resetSystem();
    frame();
    frame();
    expectPixels({{65, 30, kRed}, {60, 35, kRed}, {65, 35, kBlue}});

    // In a batch node, with the batch's texture.
    RefPtr<ParticleSystemQuad> keep(system);
    system->removeFromParent();
    auto* batch = ParticleBatchNode::createWithTexture(
        makeTexture(std::vector<std::vector<Pixel>>(4, std::vector<Pixel>(4, kWhite))));
    system->setPosition(20, 20);
    system->setStartSpin(0);
    system->setEndSpin(0);
    batch->addChild(system);
    scene->addChild(batch);
    system->resetSystem();
    frame();
    frame();
    expectPixels({{20, 20, kRed}, {30, 20, kBlue}});

    // A channel that is not a number (a script's 0/0) adds none of its colour.
    system->setStartColor(Color4F(std::nanf(""), 1, 0, 1));
    system->setEndColor(Color4F(std::nanf(""), 1, 0, 1));
    system->resetSystem();
    frame();
    frame();
    expectPixels({{20, 20, kGreen}, {30, 20, kBlue}});
}

TEST_F(Render, ProgressTimerShowsItsBarOrPieOfTheSprite)
{
    auto* timer = ProgressTimer::create(Sprite::createWithTexture(
        makeTexture(std::vector<std::vector<Pixel>>(4, std::vector<Pixel>(4, kWhite)))));
    timer->setScale(10);
    timer->setPosition(30, 30); // covers 10..50 on both axes
    scene->addChild(timer);

    // A bar growing from the left edge, a quarter full.
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(25);
    frame();
    expectPixels({{15, 30, kWhite}, {15, 48, kWhite}, {25, 30, kBlue}, {45, 12, kBlue}});

    // Pies swept from straight up around the middle.
    timer->setType(ProgressTimer::Type::RADIAL);
    timer->setMidpoint(Vec2(0.5f, 0.5f));
    frame();
    expectPixels({{40, 40, kWhite}, {20, 40, kBlue}, {40, 20, kBlue}, {20, 20, kBlue}});
    timer->setReverseDirection(true);
    frame();
    expectPixels({{20, 40, kWhite}, {40, 40, kBlue}});
    timer->setReverseDirection(false);
    timer->setPercentage(75);
    frame();
    expectPixels({{40, 40, kWhite}, {40, 20, kWhite}, {20, 20, kWhite}, {20, 40, kBlue}});
    timer->setPercentage(100);
    frame();
    expectPixels({{20, 40, kWhite}, {30, 30, kWhite}});
    timer->setPercentage(0);
    frame();
    expectPixels({{40, 40, kBlue}, {30, 30, kBlue}});
}

TEST_F(Render, RadialGradientBlendsFromTheCentreToTheRadius)
{
    auto* layer = LayerRadialGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), 20, Vec2(48, 32), 0);
    scene->addChild(layer);
    frame();
    auto expectNear = [](int x, int y, int r, int g) {
        const Pixel p = readPixel(x, y);
        EXPECT_NEAR(p.r, r, 12) << "at " << x << ", " << y;
        EXPECT_NEAR(p.g, g, 12) << "at " << x << ", " << y;
        EXPECT_EQ(p.b, 0) << "at " << x << ", " << y;
    };
    // Pixel centres lie half a pixel up and right of their numbers.
    expectNear(48, 32, 246, 9);   // the centre
    expectNear(58, 32, 121, 134); // about half way out
    expectNear(38, 32, 134, 121); // on every side
    expectPixels({{80, 32, kGreen}, {2, 2, kGreen}}); // beyond the radius

    // Expanded by half, the start colour holds to half the radius.
    layer->setExpand(0.5f);
    frame();
    expectNear(56, 32, 255, 0);
    expectNear(63, 32, 115, 140);
}

// A red scene replaced by a green one through each transition, read part
// way: {the transition, seconds of its one second run, pixels expected}.
TEST_F(Render, TransitionsShowBothScenesOnTheirWay)
{
    using Make = std::function<TransitionScene*(Scene*)>;
    struct Case {
        const char* name;
        Make make;
        float seconds;
        std::vector<Expected> pixels;
    };
    auto filled = [](const Color4B& colour) {
        Scene* filledScene = Scene::create();
        filledScene->addChild(LayerColor::create(colour));
        return filledScene;
    };
    const Pixel kDarkRed{128, 0, 0}, kDarkGreen{0, 128, 0};
    const std::vector<Case> cases = {
        {"fade out", [](Scene* s) { return TransitionFade::create(1, s); }, 0.25f, {{48, 32, kDarkRed}}},
        {"fade in", [](Scene* s) { return TransitionFade::create(1, s); }, 0.75f, {{48, 32, kDarkGreen}}},
        {"cross fade", [](Scene* s) { return TransitionCrossFade::create(1, s); }, 0.5f,
         {{48, 32, Pixel{128, 128, 0}}, {4, 60, Pixel{128, 128, 0}}}},
        // Flips half way through a half: turned 45 degrees in perspective,
        // the side turned toward the eye larger than the window, the far
        // side smaller (and cut by the far plane).
        {"flip x out", [](Scene* s) { return TransitionFlipX::create(1, s); }, 0.25f,
         {{48, 32, kRed}, {30, 32, kRed}, {20, 32, kBlue}, {86, 32, kRed}, {86, 62, kRed}, {30, 56, kBlue},
          {48, 60, kRed}}},
        {"flip x from the left",
         [](Scene* s) { return TransitionFlipX::create(1, s, TransitionScene::Orientation::LEFT_OVER); }, 0.25f, {{48, 32, kRed}, {64, 32, kRed}, {76, 32, kBlue}, {10, 62, kRed}, {66, 56, kBlue}}},
        {"flip y in", [](Scene* s) { return TransitionFlipY::create(1, s); }, 0.75f,
         {{48, 32, kGreen}, {48, 4, kGreen}, {48, 60, kBlue}, {4, 32, kGreen}, {6, 46, kBlue}, {48, 50, kBlue}}},
        {"zoom flip x", [](Scene* s) { return TransitionZoomFlipX::create(1, s); }, 0.25f,
         {{48, 32, kRed}, {48, 60, kBlue}, {80, 60, kRed}, {28, 32, kBlue}, {36, 50, kBlue}}},
        {"shrink grow", [](Scene* s) { return TransitionShrinkGrow::create(1, s); }, 0.5f,
         {{48, 32, kGreen}, {10, 32, kBlue}}},
        {"roto zoom", [](Scene* s) { return TransitionRotoZoom::create(1, s); }, 0.25f,
         {{48, 32, kRed}, {4, 4, kBlue}}},
        {"jump zoom", [](Scene* s) { return TransitionJumpZoom::create(1, s); }, 0.625f,
         {{4, 32, kBlue}, {48, 32, kBlue}, {90, 32, kGreen}}},
        // Turned about the diagonal from the bottom left corner: the bottom
        // right corner comes near, the top left one goes away (the incoming
        // scene the other way round).
        {"flip angular out", [](Scene* s) { return TransitionFlipAngular::create(1, s); }, 0.25f,
         {{48, 32, kRed}, {4, 3, kRed}, {90, 5, kRed}, {90, 60, kRed}, {6, 58, kBlue}, {20, 50, kBlue}}},
        {"zoom flip angular in", [](Scene* s) { return TransitionZoomFlipAngular::create(1, s); }, 0.75f,
         {{48, 32, kGreen}, {10, 50, kGreen}, {4, 4, kBlue}, {90, 5, kBlue}, {6, 58, kBlue}, {70, 14, kBlue}}},
        // 18 x 12 tiles of 5.3 pixels, half of them off by the seeded order:
        // in the top row the 2nd off beside the 3rd, in the bottom row the
        // 6th and 9th off, the 8th on.
        {"turn off tiles", [](Scene* s) { return TransitionTurnOffTiles::create(1, s); }, 0.5f,
         {{8, 61, kGreen}, {13, 61, kRed}, {29, 2, kGreen}, {40, 2, kRed}, {45, 2, kGreen}}},
        {"fade top right", [](Scene* s) { return TransitionFadeTR::create(1, s); }, 0.5f,
         {{4, 4, kGreen}, {92, 60, kRed}}},
        {"fade bottom left", [](Scene* s) { return TransitionFadeBL::create(1, s); }, 0.5f,
         {{4, 4, kRed}, {92, 60, kGreen}}},
        {"fade up", [](Scene* s) { return TransitionFadeUp::create(1, s); }, 0.5f, {{48, 4, kGreen}, {48, 60, kRed}}},
        {"fade down", [](Scene* s) { return TransitionFadeDown::create(1, s); }, 0.5f,
         {{48, 62, kGreen}, {48, 10, kRed}}},
        // Half way out: the first column down by half the window, the
        // second up; half way back in, the rows left and right.
        {"split columns out", [](Scene* s) { return TransitionSplitCols::create(1, s); }, 0.25f,
         {{16, 16, kRed}, {16, 48, kBlue}, {48, 16, kBlue}, {48, 48, kRed}, {80, 48, kBlue}}},
        {"split rows in", [](Scene* s) { return TransitionSplitRows::create(1, s); }, 0.75f,
         {{24, 10, kGreen}, {72, 10, kBlue}, {24, 32, kBlue}, {72, 32, kGreen}}},
        // The outgoing scene through a progress timer over the incoming one:
        // radial ones a quarter through (a quarter revealed at the top left,
        // or clockwise at the top right), bars half way.
        {"progress radial counter-clockwise", [](Scene* s) { return TransitionProgressRadialCCW::create(1, s); },
         0.25f, {{24, 48, kGreen}, {24, 16, kRed}, {72, 48, kRed}, {72, 16, kRed}}},
        {"progress radial clockwise", [](Scene* s) { return TransitionProgressRadialCW::create(1, s); }, 0.25f,
         {{72, 48, kGreen}, {72, 16, kRed}, {24, 48, kRed}, {24, 16, kRed}}},
        {"progress horizontal", [](Scene* s) { return TransitionProgressHorizontal::create(1, s); }, 0.5f,
         {{24, 32, kGreen}, {72, 32, kRed}}},
        {"progress vertical", [](Scene* s) { return TransitionProgressVertical::create(1, s); }, 0.5f,
         {{48, 48, kGreen}, {48, 16, kRed}}},
        // In-out: the incoming scene grows from the middle; out-in: the
        // outgoing one shrinks to it.
        {"progress in out", [](Scene* s) { return TransitionProgressInOut::create(1, s); }, 0.5f,
         {{48, 32, kGreen}, {30, 20, kGreen}, {10, 32, kRed}, {48, 58, kRed}}},
        {"progress out in", [](Scene* s) { return TransitionProgressOutIn::create(1, s); }, 0.5f,
         {{48, 32, kRed}, {30, 20, kRed}, {10, 32, kGreen}, {48, 58, kGreen}}},
        // Curled away from the bottom right corner (backwards: curling back).
        {"page turn", [](Scene* s) { return TransitionPageTurn::create(1, s, false); }, 0.5f,
         {{92, 4, kGreen}, {92, 32, kGreen}, {60, 32, kRed}, {4, 60, kRed}}},
        {"page turn back", [](Scene* s) { return TransitionPageTurn::create(1, s, true); }, 0.5f,
         {{92, 4, kRed}, {92, 32, kRed}, {60, 32, kGreen}, {4, 60, kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->replaceScene(filled(Color4B(255, 0, 0, 255)));
        frame();
        frame();
        Scene* green = filled(Color4B(0, 255, 0, 255));
        director->replaceScene(c.make(green));
        frame(); // the transition starts
        for (int i = 0; i < static_cast<int>(c.seconds * 60 + 0.5f); ++i)
            frame();
        for (const Expected& e : c.pixels) {
            const Pixel p = readPixel(e.x, e.y);
            EXPECT_NEAR(p.r, e.colour.r, 20) << "at " << e.x << ", " << e.y;
            EXPECT_NEAR(p.g, e.colour.g, 20) << "at " << e.x << ", " << e.y;
            EXPECT_NEAR(p.b, e.colour.b, 20) << "at " << e.x << ", " << e.y;
        }
        for (int i = 0; i < 70; ++i)
            frame();
        EXPECT_EQ(director->getRunningScene(), green);
        expectPixels({{4, 4, kGreen}, {48, 32, kGreen}, {90, 60, kGreen}});
    }
}

TEST_F(Render, GridNodeDrawsItsChildrenThroughTheMovedGrid)
{
    auto* node = NodeGrid::create();
    Sprite* sprite = solidSprite(kRed, 20, 10);
    sprite->setPosition(30, 30); // covers 20..40 x 25..35
    node->addChild(sprite);
    scene->addChild(node);

    // One cell over the window, every corner moved 30 to the right.
    auto* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    grid->setActive(true);
    for (const Vec2& corner : {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)})
        grid->setVertex(corner, grid->getOriginalVertex(corner) + Vec3(30, 0, 0));
    frame();
    expectPixels({{60, 30, kRed}, {30, 30, kBlue}});

    // Tiles: the left half of the window swapped with the right half.
    auto* tiles = TiledGrid3D::create(Size(2, 1));
    node->setGrid(tiles);
    tiles->setActive(true);
    const Quad3 left = tiles->getOriginalTile(Vec2(0, 0)), right = tiles->getOriginalTile(Vec2(1, 0));
    tiles->setTile(Vec2(0, 0), right);
    tiles->setTile(Vec2(1, 0), left);
    frame();
    expectPixels({{78, 30, kRed}, {30, 30, kBlue}});

    // An inactive grid leaves the children drawn as they are.
    tiles->setActive(false);
    frame();
    expectPixels({{30, 30, kRed}, {78, 30, kBlue}});
}

TEST_F(Render, TileMapLayerDrawsItsTilesFromTheTileSet)
{
    // A 32 x 16 tile image of four 16 x 8 tiles: red, green (top row), white, red.
    TempFolder folder;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const Pixel c = y < 8 ? (x < 16 ? kRed : kGreen) : (x < 16 ? kWhite : kRed);
            pixels.insert(pixels.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                         static_cast<unsigned char>(c.b), 255});
        }
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 32, 16, 8));
    ASSERT_TRUE(image.saveToFile(folder.path() + "/tiles.png", false));
    // Three by two tiles, the top row first: red, green, empty / white, empty, red.
    const std::string map =
        "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"3\" height=\"2\" "
        "tilewidth=\"16\" tileheight=\"8\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"8\">"
        "<image source=\"tiles.png\" width=\"32\" height=\"16\"/></tileset><layer name=\"ground\" width=\"3\" "
        "height=\"2\"><data encoding=\"csv\">1,2,0,3,0,1</data></layer></map>";
    TMXTiledMap* tiles = TMXTiledMap::createWithXML(map, folder.path());
    ASSERT_NE(tiles, nullptr);
    tiles->setPosition(10, 10); // covers 10..58 x 10..26
    scene->addChild(tiles);
    frame();
    expectPixels({{18, 22, kRed}, {34, 22, kGreen}, {50, 22, kBlue}, {18, 14, kWhite}, {34, 14, kBlue}, {50, 14, kRed}});

    // A tile a script has taken as a sprite is drawn by the sprite alone.
    TMXLayer* layer = tiles->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    layer->getTileAt(Vec2(0, 0))->setVisible(false);
    layer->setTileGID(3, Vec2(1, 1));
    frame();
    expectPixels({{18, 22, kBlue}, {34, 14, kWhite}, {34, 22, kGreen}});

    // The experimental map draws its layers the same way.
    auto* experimental = experimental::TMXTiledMap::createWithXML(map, folder.path());
    ASSERT_NE(experimental, nullptr);
    experimental->setPosition(10, 40); // covers 10..58 x 40..56
    scene->addChild(experimental);
    frame();
    expectPixels({{18, 52, kRed}, {34, 52, kGreen}, {50, 52, kBlue}, {50, 44, kRed}});
    Director::getInstance()->getTextureCache()->removeAllTextures();
}

TEST_F(Render, TileMapLayersShowNoSeamBetweenTilesOfASpacedTileSet)
{
    // A 19 x 10 tile image: two 8 x 8 tiles, red and green, inside a black
    // margin of 1 pixel with 1 black pixel between them.
    TempFolder folder;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 19; ++x) {
            const bool inside = y >= 1 && y <= 8 && ((x >= 1 && x <= 8) || (x >= 10 && x <= 17));
            const Pixel c = !inside ? Pixel{0, 0, 0} : x <= 8 ? kRed : kGreen;
            pixels.insert(pixels.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                         static_cast<unsigned char>(c.b), 255});
        }
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 19, 10, 8));
    ASSERT_TRUE(image.saveToFile(folder.path() + "/spaced.png", false));
    const std::string map =
        "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"4\" height=\"2\" "
        "tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" "
        "spacing=\"1\" margin=\"1\"><image source=\"spaced.png\" width=\"19\" height=\"10\"/></tileset>"
        "<layer name=\"ground\" width=\"4\" height=\"2\"><data encoding=\"csv\">1,2,1,2\n2,1,2,1\n</data></layer></map>";
    // Positions between pixels, as a scrolling camera leaves them: a filtered
    // sample there would mix in the black beside each tile.
    const struct {
        const char* what;
        float scale;
        std::function<Node*()> make;
    } cases[] = {
        {"cc map at scale 1", 1.0f, [&] { return static_cast<Node*>(TMXTiledMap::createWithXML(map, folder.path())); }},
        {"cc map at scale 0.5", 0.5f,
         [&] { return static_cast<Node*>(TMXTiledMap::createWithXML(map, folder.path())); }},
        {"ccexp map at scale 1", 1.0f,
         [&] { return static_cast<Node*>(experimental::TMXTiledMap::createWithXML(map, folder.path())); }},
        {"ccexp map at scale 0.5", 0.5f,
         [&] { return static_cast<Node*>(experimental::TMXTiledMap::createWithXML(map, folder.path())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* tiles = c.make();
        ASSERT_NE(tiles, nullptr);
        tiles->setScale(c.scale);
        tiles->setPosition(10.4f, 10.4f);
        scene->addChild(tiles);
        frame();
        const int right = 10 + static_cast<int>(32 * c.scale), top = 10 + static_cast<int>(16 * c.scale);
        int seams = 0;
        for (int y = 11; y < top; ++y)
            for (int x = 11; x < right; ++x) {
                const Pixel p = readPixel(x, y);
                if (!(p == kRed || p == kGreen) && seams++ < 5)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << p;
            }
        // The tiles stand where the map puts them: the top row starts red.
        EXPECT_EQ(readPixel(12, top - 2), kRed);
        EXPECT_EQ(readPixel(12 + static_cast<int>(8 * c.scale), top - 2), kGreen);
        tiles->removeFromParent();
        Director::getInstance()->getTextureCache()->removeAllTextures();
    }
}
