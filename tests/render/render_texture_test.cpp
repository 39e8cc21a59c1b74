// Render textures on the real headless GL context: what is drawn between
// begin and end lands in the texture, shows through its sprite and comes
// back in its image.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "base/HeapPolicy.h"
#include "renderer/Texture2D.h"
#include "renderer/Image.h"

#include "give_back_gate.h"
#include "render_support.h"
#include "peak_memory.h"
#include "temp_folder.h"
#include "thread_time.h"

using namespace cc;

namespace {

// A suite of its own: the frame of the other pixel tests.
class RenderTextures : public Render {};

// Frames of a side of a cost test, tens of milliseconds: a frame with a
// render texture made and dropped costs about 0.1 ms here (and a side sees
// two give-backs of the heap's free pages, base/HeapPolicy.h), one with a
// texture left alone about 25 µs.
constexpr int kChurnFrames = 2 * static_cast<int>(kGiveBackFrames);
constexpr int kRedrawFrames = 800;

TEST_F(RenderTextures, RenderTextureHoldsWhatWasVisitedBetweenBeginAndEnd)
{
    auto* target = RenderTexture::create(20, 10);
    ASSERT_NE(target, nullptr);
    Sprite* dot = solidSprite(kRed, 4, 4);
    dot->setPosition(5, 3); // covers 3..7 x 1..5 of the texture
    target->beginWithClear(0, 1, 0, 1);
    dot->visit();
    target->end();

    // Its image: rows from the top, so texture row y is image row 9 - y.
    Image* image = target->newImage(true);
    ASSERT_NE(image, nullptr);
    auto at = [image](int x, int y) {
        const Color4B c = image->getPixelColor(x, 9 - y);
        return Pixel{c.r, c.g, c.b};
    };
    EXPECT_EQ(at(5, 3), kRed);
    EXPECT_EQ(at(5, 8), kGreen);
    EXPECT_EQ(at(15, 3), kGreen);

    // Shown through its sprite the right way up: the dot stays low and left.
    target->setPosition(48, 32); // covers 38..58 x 27..37
    scene->addChild(target);
    frame();
    expectPixels({{43, 30, kRed}, {43, 35, kGreen}, {53, 30, kGreen}, {30, 30, kBlue}});
}

// The texture's image as pixels, row y counted from the texture's bottom.
Pixel imagePixel(RenderTexture* target, int x, int y)
{
    Image* image = target->newImage(true);
    if (!image)
        return {-1, -1, -1};
    const Color4B c = image->getPixelColor(x, image->getHeight() - 1 - y);
    return Pixel{c.r, c.g, c.b};
}

// With the matrix kept, the window's view (96 x 64) fills the texture
// (32 x 32): a dot at the window's middle lands in the texture's middle.
// Without, the texture is its own space: the same dot lies beyond it, and
// one at (8, 8) lands at texel (8, 8).
TEST_F(RenderTextures, KeptMatrixFitsTheWindowsViewIntoTheTexture)
{
    auto* target = RenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    Sprite* middle = solidSprite(kRed, 6, 6);
    middle->setPosition(48, 32);
    Sprite* low = solidSprite(kRed, 4, 4);
    low->setPosition(8, 8);
    struct Case {
        bool keep;
        Pixel atMiddle, atEight;
    };
    const Case cases[] = {{true, kRed, kGreen}, {false, kGreen, kRed}, {true, kRed, kGreen}};
    for (const Case& c : cases) {
        target->setKeepMatrix(c.keep);
        target->beginWithClear(0, 1, 0, 1);
        middle->visit();
        low->visit();
        target->end();
        EXPECT_EQ(imagePixel(target, 16, 16), c.atMiddle) << "matrix kept: " << c.keep;
        EXPECT_EQ(imagePixel(target, 8, 8), c.atEight) << "matrix kept: " << c.keep;
    }
}

TEST_F(RenderTextures, DrawingsAddUpAndClearsReplaceThemInTheTextureAndOnScreen)
{
    auto* target = RenderTexture::create(20, 10);
    ASSERT_NE(target, nullptr);
    target->setPosition(48, 32); // covers 38..58 x 27..37
    scene->addChild(target);
    Sprite* red = solidSprite(kRed, 4, 4);
    red->setPosition(5, 3); // 3..7 x 1..5
    red->retain();
    Sprite* white = solidSprite(kWhite, 4, 4);
    white->setPosition(15, 7); // 13..17 x 5..9
    white->retain();

    target->beginWithClear(0, 1, 0, 1);
    red->visit();
    target->end();
    frame();
    // A later drawing without a clear keeps what is there.
    target->begin();
    white->visit();
    target->end();
    frame();
    expectPixels({{43, 30, kRed}, {53, 34, kWhite}, {48, 32, kGreen}});
    EXPECT_EQ(imagePixel(target, 5, 3), kRed);
    EXPECT_EQ(imagePixel(target, 15, 7), kWhite);
    EXPECT_EQ(imagePixel(target, 10, 5), kGreen);

    // A clear outside begin and end replaces every pixel, at once.
    target->clear(0, 0, 1, 1);
    EXPECT_EQ(imagePixel(target, 5, 3), kBlue);
    frame();
    expectPixels({{43, 30, kBlue}, {53, 34, kBlue}});
    // Inside them it comes before what is drawn there; a clear colour out of
    // range is taken at its bound.
    target->begin();
    red->visit();
    target->clear(-1, 2, 0, 1);
    target->end();
    frame();
    expectPixels({{43, 30, kRed}, {53, 34, kGreen}, {48, 32, kGreen}});
    EXPECT_EQ(imagePixel(target, 15, 7), kGreen);

    // Auto-draw with clear flags clears every frame and draws its children.
    target->clear(0, 0, 0, 1);
    target->setClearColor(Color4F(0, 1, 0, 1));
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    target->setAutoDraw(true);
    frame();
    EXPECT_EQ(imagePixel(target, 10, 5), kGreen);
    red->release();
    white->release();
}

// The GL driver keeps a texture's pixels in the process's heap, and the
// program's heap policy keeps freed heap: textures that go give their
// memory back all the same, even when a give-back ran just before: within
// five frames when they let go 16 MiB or more (96 textures of 512 x 512,
// 96 MiB), by the end of the 122nd frame after the one that let them go
// when they let go less (12 MiB), the figures docs/performance.md states:
// the give-back starts within those frames, and what it hands back is gone
// once it returns.
TEST_F(RenderTextures, TexturesThatGoGiveTheirMemoryBack)
{
    keepFreedHeap();
    const std::vector<uint8_t> pixels(512 * 512 * 4, 200);
    // Returns whether a give-back started within the frames after the
    // release (and has returned since).
    const auto round = [&](int count, unsigned framesAfter) {
        std::vector<Texture2D*> textures;
        std::vector<Sprite*> sprites;
        for (int i = 0; i < count; ++i) {
            auto* texture = new Texture2D();
            texture->initWithData(pixels.data(), pixels.size(), Texture2D::PixelFormat::RGBA8888, 512, 512,
                                  Size(512, 512));
            textures.push_back(texture);
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setScale(1.0f / 64);
            sprite->setPosition(8, 8);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        frame();
        for (Sprite* sprite : sprites)
            sprite->removeFromParent();
        for (Texture2D* texture : textures)
            texture->release();
        const int soFar = giveBacksSoFar();
        for (unsigned i = 0; i < framesAfter; ++i)
            frame();
        // No frame waits for the give-back: it runs on a thread of its own.
        return giveBackSince(soFar);
    };
    const double bound = 16.0 + static_cast<double>(kQuarantineBytes >> 20);
    // Warm-up (the driver's own first-use allocations), its give-back run.
    round(1, 4);
    const double before = residentMiB();
    // The frame that lets them go, then five more.
    EXPECT_TRUE(round(96, 5)) << "no give-back within 5 frames of 96 MiB going";
    EXPECT_LT(residentMiB() - before, bound) << "MiB kept 5 frames after 96 MiB of textures went";
    // Just after that give-back, less than starts one at once: the frame
    // that lets them go, then the 122 frames docs/performance.md promises.
    constexpr unsigned kPromisedFrames = 122;
    const double settled = residentMiB();
    EXPECT_TRUE(round(12, 1 + kPromisedFrames)) << "no give-back within " << kPromisedFrames << " frames";
    EXPECT_LT(residentMiB() - settled, 6.0 + static_cast<double>(kQuarantineBytes >> 20))
        << "MiB kept " << kPromisedFrames << " frames after 12 MiB went";
}

// A render texture redrawn every frame (begin, a small sprite, end) costs
// the main thread about what the same texture left alone costs: its pixels
// stay on the GPU. Read back at each end, a 1024 x 1024 texture costs a
// hundred times more.
TEST_F(RenderTextures, ARedrawnTextureCostsAboutWhatOneLeftAloneCosts)
{
    auto* target = RenderTexture::create(1024, 1024);
    ASSERT_NE(target, nullptr);
    target->setPosition(48, 32);
    scene->addChild(target);
    Sprite* dot = solidSprite(kRed, 32, 32);
    dot->retain();
    const auto frames = [&](bool redraw) {
        return [&, redraw] {
            for (int i = 0; i < kRedrawFrames; ++i) {
                if (redraw) {
                    dot->setPosition(static_cast<float>(16 + i % 25 * 40), 512);
                    target->begin();
                    dot->visit();
                    target->end();
                }
                frame();
            }
        };
    };
    frames(true)(); // warm-up
    const PairedTimes times = medianThreadTimes(kCostRounds, frames(false), frames(true));
    EXPECT_LT(times.second, 3.0 * kCostBoundWidening * times.first)
        << kRedrawFrames << " frames redrawn " << times.second * 1e3 << " ms, left alone " << times.first * 1e3 << " ms";
    dot->release();
}

// A render texture made, drawn into, shown for a frame and dropped, each
// frame: one of 256 x 256 (a large texture, whose release asks for the
// freed heap to be given back) costs within twice one of 255 x 255.
TEST_F(RenderTextures, ARenderTextureMadeAndDroppedEachFrameCostsAboutWhatASmallerOneCosts)
{
    keepFreedHeap(); // as the program runs
    Sprite* dot = solidSprite(kRed, 32, 32);
    dot->retain();
    const auto frames = [&](int side) {
        return [&, side] {
            for (int i = 0; i < kChurnFrames; ++i) {
                RenderTexture* target = RenderTexture::create(side, side);
                target->setPosition(48, 32);
                scene->addChild(target);
                dot->setPosition(static_cast<float>(16 + i % 8 * 24), 64);
                target->beginWithClear(0, 0, 0, 1);
                dot->visit();
                target->end();
                frame();
                target->removeFromParent();
            }
        };
    };
    frames(256)(); // warm-up
    const PairedTimes times = medianThreadTimes(kCostRounds, frames(255), frames(256));
    EXPECT_LT(times.second, 2.0 * kCostBoundWidening * times.first)
        << kChurnFrames << " frames at 256: " << times.second * 1e3 << " ms, at 255: " << times.first * 1e3 << " ms";
    dot->release();
}

// A read keeps nothing once the call returns: six 2048 x 2048 textures read
// (an image each, dropped at the frame's end) leave the process about where
// it was, where a copy kept per texture would add 16 MiB each. The saved
// file holds straight alpha, the top row first.
TEST_F(RenderTextures, AReadKeepsNothingAndTheFileHoldsStraightAlpha)
{
    std::vector<RenderTexture*> targets;
    for (int i = 0; i < 6; ++i) {
        RenderTexture* target = RenderTexture::create(2048, 2048);
        ASSERT_NE(target, nullptr);
        target->retain();
        target->beginWithClear(0, 0, 0, 0);
        target->end();
        targets.push_back(target);
    }
    // Warm-up: one read of each size of buffer the reads use.
    targets[0]->newImage(true);
    frame();
    const double before = residentMiB();
    for (RenderTexture* target : targets) {
        ASSERT_NE(target->newImage(true), nullptr);
        frame();
    }
    EXPECT_LT(residentMiB() - before, 40.0 + static_cast<double>(kQuarantineBytes >> 20)) << "MiB kept after six reads of 16 MiB";

    // Half-alpha red in the bottom half: premultiplied (128, 0, 0, 128) in
    // the texture, straight (255, 0, 0, 128) in the file.
    RenderTexture* small = RenderTexture::create(8, 4);
    Sprite* half = solidSprite(kRed, 8, 2);
    half->setOpacityModifyRGB(true);
    half->setOpacity(128);
    half->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});
    half->setPosition(4, 1);
    small->beginWithClear(0, 0, 0, 0);
    half->visit();
    small->end();
    TempFolder folder;
    const std::string path = folder.file("shot.png");
    ASSERT_TRUE(small->saveToFile(path, true));
    Image saved;
    ASSERT_TRUE(saved.initWithImageFile(path));
    ASSERT_EQ(saved.getWidth(), 8);
    ASSERT_EQ(saved.getHeight(), 4);
    const auto straight = [&](int x, int y) {
        // Kept premultiplied once loaded: divided back here.
        const Color4B c = saved.getPixelColor(x, y);
        const int a = c.a;
        return std::vector<int>{a ? (c.r * 255 + a / 2) / a : 0, c.g, c.b, a};
    };
    const std::vector<int> bottom = straight(3, 3), top = straight(3, 0);
    EXPECT_NEAR(bottom[0], 255, 2);
    EXPECT_NEAR(bottom[3], 128, 2);
    EXPECT_EQ(top[3], 0) << "the top row is the clear one";
    ASSERT_TRUE(small->saveToFile(folder.file("shot-rgb.png"), false));
    Image rgb;
    ASSERT_TRUE(rgb.initWithImageFile(folder.file("shot-rgb.png")));
    EXPECT_FALSE(rgb.hasAlpha());
    EXPECT_NEAR(rgb.getPixelColor(3, 3).r, 128, 2) << "without alpha the picture over black";
    for (RenderTexture* target : targets)
        target->release();
}

} // namespace
