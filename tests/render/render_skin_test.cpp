// glTF models drawn on the real headless GL context: the two-bone strip of
// tests/3d/data bends on the GPU as its animation plays through the director,
// and a node on its attach node follows the bone; the quad of tests/3d/data
// shows the picture held in its file the right way up.
#include "2d/Director.h"
#include "3d/Animation3D.h"
#include "3d/Sprite3D.h"
#include "render_3d_fixture.h"

namespace {

class RenderSkin : public RenderFrame {};

TEST_F(RenderSkin, StripBendsOnTheGpuAsItsAnimationPlays)
{
    const std::string strip = std::string(DORVANE_3D_DATA) + "/strip.gltf";
    Sprite3D* sprite = Sprite3D::create(strip);
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(15);
    sprite->setPosition(48, 17);  // the tip bone 15 pixels above, at (48, 32)
    scene->addChild(sprite);
    Sprite* marker = solidSprite(kRed, 3, 3);
    sprite->getAttachNode("tip")->addChild(marker);
    marker->setScale(3.0f / (4 * 15));  // 3 pixels wide inside the sprite's scale
    marker->setPosition3D(Vec3(0, 0.8f, 0.01f));  // on the strip, 12 pixels above the tip

    frame();
    saveFrame("strip-rest");
    expectPixels({
        {52, 22, kWhite},  // the root's half
        {52, 40, kWhite},  // the tip's half, upright
        {38, 32, kBlue},   // left of the strip
        {48, 44, kRed},    // the marker on the tip's half
    });

    // A second in (61 frames: the first step counts no time), the tip's half
    // has turned a quarter to the left about the tip bone and holds there.
    sprite->runAction(Animate3D::create(Animation3D::create(strip, "bend")));
    for (int i = 0; i < 65; ++i)
        frame();
    saveFrame("strip-bent");
    expectPixels({
        {52, 22, kWhite},
        {52, 40, kBlue},
        {38, 32, kWhite},
        {36, 32, kRed},  // the marker turned with its bone
    });
}

// The quad's corners take the picture's corners, (0, 0) at its top left: red
// shows at the top left, green top right, white bottom left, yellow bottom
// right. The picture is a data: URI in the .gltf, a buffer view in the .glb.
TEST_F(RenderSkin, QuadShowsThePictureItHoldsTheRightWayUp)
{
    const struct {
        const char *file, *frame;
    } files[] = {{"quad.gltf", "quad-gltf"}, {"quad.glb", "quad-glb"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        Sprite3D* quad = Sprite3D::create(std::string(DORVANE_3D_DATA) + "/" + f.file);
        ASSERT_NE(quad, nullptr);
        quad->setScale(20);  // 40 pixels wide, from (28, 12) to (68, 52)
        quad->setPosition(48, 32);
        scene->addChild(quad);
        frame();
        saveFrame(f.frame);
        expectPixels({
            {38, 42, kRed},
            {58, 42, kGreen},
            {38, 22, kWhite},
            {58, 22, kYellow},
            {20, 32, kBlue},
        });
        quad->removeFromParent();
    }
}

} // namespace
