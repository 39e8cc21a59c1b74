// Render textures on the real headless GL context: what is drawn between
// begin and end lands in the texture, shows through its sprite and comes
// back in its image.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "renderer/Image.h"

#include "render_support.h"

using namespace cc;

namespace {

// A suite of its own: the frame of the other pixel tests.
class RenderTextures : public Render {};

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

} // namespace
