// Batching on the real context: consecutive triangles of one material draw
// in one call, the draw count breaks where the material changes or a command
// that cannot merge stands, and the picture keeps the scene graph's order
// across global z and interleaved textures.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/ClippingRectangleNode.h"
#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "2d/SpriteBatchNode.h"
#include "base/RefPtr.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"

#include "render_support.h"

using namespace cc;

namespace {

const Pixel kYellow{255, 255, 0};

// A sprite of the whole texture stretched over width x height pixels,
// centred at x, y.
Sprite* spriteOf(Texture2D* texture, float x, float y, float width, float height)
{
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setScaleX(width / texture->getContentSize().width);
    sprite->setScaleY(height / texture->getContentSize().height);
    sprite->setPosition(x, y);
    return sprite;
}

Texture2D* solidTexture(const Pixel& colour)
{
    return makeTexture(std::vector<std::vector<Pixel>>(4, std::vector<Pixel>(4, colour)));
}

// The pixel fixture under its own name.
class Batching : public Render {};

size_t drawCallsOfOneFrame(Director* director)
{
    director->getRenderer()->resetDrawCalls();
    director->mainLoop(1.0f / 60);
    return director->getRenderer()->getDrawCalls();
}

TEST_F(Batching, ThousandSpritesOfOneAtlasDrawInOneCallEachInItsPlace)
{
    // Four frames of one pixel: red, green (top row), white, yellow.
    Texture2D* atlas = makeTexture({{kRed, kGreen}, {kWhite, kYellow}});
    const Pixel frames[] = {kRed, kGreen, kWhite, kYellow};
    constexpr int kCount = 1000, kColumns = 48;
    for (int i = 0; i < kCount; ++i) {
        const int frame = (i * 7 / 3) % 4;
        Sprite* sprite = Sprite::createWithTexture(atlas, Rect(static_cast<float>(frame % 2),
                                                               static_cast<float>(frame / 2), 1, 1));
        sprite->setScale(2);
        sprite->setPosition(1 + 2.0f * static_cast<float>(i % kColumns), 1 + 2.0f * static_cast<float>(i / kColumns));
        scene->addChild(sprite);
    }
    EXPECT_EQ(drawCallsOfOneFrame(director), 1u);

    std::vector<unsigned char> pixels(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
        const int x = 2 * (i % kColumns), y = 2 * (i / kColumns);
        const unsigned char* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
        const Pixel seen{p[0], p[1], p[2]};
        if (!(seen == frames[(i * 7 / 3) % 4]) && ++wrong <= 5)
            ADD_FAILURE() << "sprite " << i << " at " << x << ", " << y << ": " << seen;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Batching, AQuadBatchBeyondSixteenBitIndicesDrawsWholeInOneCall)
{
    // One-pixel sprites cover the surface in layers, each layer's frame
    // shifted by one, so every pixel shows the colour of the last sprite on
    // it: a batch cut short, or quads past 16,384 drawn from wrong indices,
    // leave an earlier layer's colour. The second count makes the kept quad
    // indices grow again.
    RefPtr<Texture2D> atlas = makeTexture({{kRed, kGreen}, {kWhite, kYellow}});
    const Pixel frames[] = {kRed, kGreen, kWhite, kYellow};
    constexpr int kPixels = kWidth * kHeight;
    for (const int count : {3 * kPixels + 100, 7 * kPixels + 50}) {
        SCOPED_TRACE(count);
        scene->removeAllChildren();
        for (int i = 0; i < count; ++i) {
            const int at = i % kPixels, frame = (i / kPixels + at) % 4;
            Sprite* sprite = Sprite::createWithTexture(atlas, Rect(static_cast<float>(frame % 2),
                                                                   static_cast<float>(frame / 2), 1, 1));
            sprite->setPosition(0.5f + static_cast<float>(at % kWidth), 0.5f + static_cast<float>(at / kWidth));
            scene->addChild(sprite);
        }
        EXPECT_EQ(drawCallsOfOneFrame(director), 1u);

        std::vector<unsigned char> pixels(kPixels * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int wrong = 0;
        for (int at = 0; at < kPixels; ++at) {
            const int lastLayer = (count - 1 - at) / kPixels;
            const unsigned char* p = &pixels[static_cast<size_t>(at) * 4];
            const Pixel seen{p[0], p[1], p[2]};
            if (!(seen == frames[(lastLayer + at) % 4]) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << at % kWidth << ", " << at / kWidth << " (sprite "
                              << lastLayer * kPixels + at << "): " << seen;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Batching, BatchesBreakWhereTheMaterialChangesOrACommandCannotMerge)
{
    // Held across the scenes of the cases.
    RefPtr<Texture2D> red = solidTexture(kRed);
    RefPtr<Texture2D> green = solidTexture(kGreen);
    auto at = [](int i) { return 8.0f + 12.0f * static_cast<float>(i); };
    struct Case {
        const char* name;
        std::function<void(Scene*)> build;
        size_t draws;
    };
    const Case cases[] = {
        {"one texture", [&](Scene* s) { for (int i = 0; i < 5; ++i) s->addChild(spriteOf(red, at(i), 20, 8, 8)); }, 1},
        {"textures interleaved",
         [&](Scene* s) {
             for (int i = 0; i < 5; ++i)
                 s->addChild(spriteOf(i % 2 ? green : red, at(i), 20, 8, 8));
         },
         5},
        {"another blend function",
         [&](Scene* s) {
             s->addChild(spriteOf(red, at(0), 20, 8, 8));
             Sprite* added = spriteOf(red, at(1), 20, 8, 8);
             added->setBlendFunc(BlendFunc::ADDITIVE);
             s->addChild(added);
             s->addChild(spriteOf(red, at(2), 20, 8, 8));
         },
         3},
        {"global z gathers one texture",
         [&](Scene* s) {
             // Drawn red (z -1), red, green: two runs.
             s->addChild(spriteOf(red, at(0), 20, 8, 8));
             s->addChild(spriteOf(green, at(1), 20, 8, 8));
             Sprite* under = spriteOf(red, at(2), 20, 8, 8);
             under->setGlobalZOrder(-1);
             s->addChild(under);
         },
         2},
        {"clipping between",
         [&](Scene* s) {
             s->addChild(spriteOf(red, at(0), 20, 8, 8));
             ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(0, 0, kWidth, kHeight));
             clip->addChild(spriteOf(red, at(1), 20, 8, 8));
             s->addChild(clip);
             s->addChild(spriteOf(red, at(2), 20, 8, 8));
         },
         3},
        {"lines between",
         [&](Scene* s) {
             s->addChild(spriteOf(red, at(0), 20, 8, 8));
             DrawNode* lines = DrawNode::create();
             lines->drawLine(Vec2(0, 40), Vec2(50, 40), Color4F(1, 1, 1, 1));
             s->addChild(lines);
             s->addChild(spriteOf(red, at(2), 20, 8, 8));
         },
         3},
        {"sprite batch node beside a sprite of its texture",
         [&](Scene* s) {
             SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(red);
             for (int i = 0; i < 4; ++i)
                 batch->addChild(spriteOf(red, at(i), 20, 8, 8));
             s->addChild(batch);
             s->addChild(spriteOf(red, at(5), 20, 8, 8));
         },
         1},
        {"label between",
         [&](Scene* s) {
             s->addChild(spriteOf(red, at(0), 20, 8, 8));
             s->addChild(Label::createWithSystemFont("H", "", 12));
             s->addChild(spriteOf(red, at(2), 20, 8, 8));
         },
         3},
    };
    for (const Case& c : cases) {
        scene = Scene::create();
        director->replaceScene(scene);
        c.build(scene);
        drawCallsOfOneFrame(director); // the scene change
        EXPECT_EQ(drawCallsOfOneFrame(director), c.draws) << c.name;
    }
}

TEST_F(Batching, BatchingKeepsTheOrderAcrossGlobalZAndInterleavedTextures)
{
    Texture2D* red = solidTexture(kRed);
    Texture2D* green = solidTexture(kGreen);
    // Row at y 15: red 10..40, green 20..50, red 30..60, all at z 0 in that
    // order: the second red lies over the green.
    scene->addChild(spriteOf(red, 25, 15, 30, 10));
    scene->addChild(spriteOf(green, 35, 15, 30, 10));
    Sprite* lastRed = spriteOf(red, 45, 15, 30, 10);
    scene->addChild(lastRed);
    // Row at y 45: red at z 1 (added first) 10..40, green at z 0 20..50,
    // red at z -1 (added last) 30..60.
    Sprite* top = spriteOf(red, 25, 45, 30, 10);
    top->setGlobalZOrder(1);
    scene->addChild(top);
    scene->addChild(spriteOf(green, 35, 45, 30, 10));
    Sprite* bottom = spriteOf(red, 45, 45, 30, 10);
    bottom->setGlobalZOrder(-1);
    scene->addChild(bottom);

    // Drawn: red (z -1) with the first red, green, red, green, red (z 1).
    EXPECT_EQ(drawCallsOfOneFrame(director), 5u);
    expectPixels({
        {15, 15, kRed},
        {25, 15, kGreen},
        {35, 15, kRed},
        {45, 15, kRed},
        {55, 15, kRed},
        {65, 15, kBlue},
        {15, 45, kRed},
        {25, 45, kRed},
        {35, 45, kRed},
        {45, 45, kGreen},
        {55, 45, kRed},
    });

    // A sprite that changes draws its new quad; the others keep theirs.
    lastRed->setOpacity(0);
    top->setPosition(55, 45);
    frame();
    expectPixels({
        {35, 15, kGreen},
        {45, 15, kGreen},
        {55, 15, kBlue},
        {25, 45, kGreen},
        {45, 45, kRed},
        {65, 45, kRed},
    });
}

} // namespace

// A command that reads the frame where it stands in the order.
class FrameReader : public Node {
public:
    static FrameReader* create(int x, int y)
    {
        auto* node = new FrameReader(x, y);
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        _command.init(_globalZOrder);
        _command.func = [this] { seen = readPixel(_x, _y); };
        renderer->addCommand(&_command, this);
    }
    Pixel seen{-1, -1, -1};

private:
    FrameReader(int x, int y) : _x(x), _y(y) {}
    int _x, _y;
    CustomCommand _command;
};

TEST_F(Batching, ACommandBetweenBatchesSeesWhatWasDrawnBeforeItAndNothingAfter)
{
    // Red then green under the reader, and green again over red after it:
    // the batches before the command are on the frame when it runs.
    RefPtr<Texture2D> red = solidTexture(kRed);
    RefPtr<Texture2D> green = solidTexture(kGreen);
    scene->addChild(spriteOf(red, 10, 10, 8, 8));
    scene->addChild(spriteOf(green, 30, 10, 8, 8));
    FrameReader* first = FrameReader::create(10, 10);
    FrameReader* second = FrameReader::create(30, 10);
    scene->addChild(first);
    scene->addChild(second);
    scene->addChild(spriteOf(green, 10, 10, 8, 8));
    EXPECT_EQ(drawCallsOfOneFrame(director), 3u);
    EXPECT_EQ(first->seen, kRed);
    EXPECT_EQ(second->seen, kGreen);
    expectPixels({{10, 10, kGreen}, {30, 10, kGreen}, {50, 10, kBlue}});
}

TEST_F(Batching, ADrawUploadsItsOwnVerticesHoweverFullTheFrameIs)
{
    // A load of quads of one texture, then sprites cycling over eight
    // textures (a draw each). What the cycling sprites add to a frame's
    // uploads, per draw, must not grow with the load before them, whether
    // the frame runs in one stretch or a command stands between.
    RefPtr<Texture2D> load = solidTexture(kWhite);
    std::vector<RefPtr<Texture2D>> cycle;
    for (int i = 0; i < 8; ++i)
        cycle.emplace_back(solidTexture(Pixel{30 * i, 255 - 30 * i, 0}));
    constexpr int kCycling = 64, kLoad = 1000;
    Renderer* renderer = director->getRenderer();
    auto perDraw = [&](int loadCount, bool commandBetween) {
        scene = Scene::create();
        director->replaceScene(scene);
        for (int i = 0; i < loadCount; ++i)
            scene->addChild(spriteOf(load, static_cast<float>(i % kWidth), static_cast<float>(i / kWidth % kHeight), 1, 1));
        if (commandBetween)
            scene->addChild(FrameReader::create(0, 0));
        Node* front = Node::create();
        for (int i = 0; i < kCycling; ++i)
            front->addChild(spriteOf(cycle[static_cast<size_t>(i % 8)], static_cast<float>(i), 30, 2, 2));
        scene->addChild(front);
        drawCallsOfOneFrame(director); // the scene change
        auto measure = [&](bool shown) {
            front->setVisible(shown);
            const size_t draws = drawCallsOfOneFrame(director);
            return std::make_pair(draws, renderer->getUploadedBytes());
        };
        const auto without = measure(false);
        const auto with = measure(true);
        EXPECT_EQ(with.first - without.first, size_t(kCycling)) << "draws of the cycling sprites";
        return static_cast<double>(with.second - without.second) / kCycling;
    };
    for (const bool commandBetween : {false, true}) {
        SCOPED_TRACE(commandBetween ? "a command between" : "one stretch");
        const double small = perDraw(kLoad, commandBetween), large = perDraw(16 * kLoad, commandBetween);
        EXPECT_GT(small, 0.0);
        EXPECT_LE(large, 2 * small) << "bytes uploaded per draw after " << kLoad << " quads: " << small
                                    << ", after " << 16 * kLoad << ": " << large;
    }
}
