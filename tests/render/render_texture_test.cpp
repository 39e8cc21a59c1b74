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

} // namespace
