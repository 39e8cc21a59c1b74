// A timeline bone node's debug drawing, read back from the frame: the rack
// along the bone's x axis, of its length and width, in its colour.
#include "render_support.h"

#include "studio/SkeletonNode.h"

namespace {

class BoneRack : public Render {};

TEST_F(BoneRack, BoneNodeDrawsItsRackWhileDebugDrawingIsOn)
{
    auto* bone = ccs::timeline::BoneNode::create(40);
    bone->setDebugDrawWidth(12);
    bone->setDebugDrawColor(Color4F(1, 0, 0, 1));
    bone->setPosition(20, 32); // the joint; the tip at (60, 32)
    scene->addChild(bone);
    frame();
    EXPECT_EQ(readPixel(40, 32), kBlue) << "off by default";

    bone->setDebugDrawEnabled(true);
    frame();
    expectPixels({
        {22, 32, kRed},  // by the joint
        {30, 36, kRed},  // the widest point, 10 along: 6 each side
        {30, 28, kRed},
        {55, 32, kRed},  // by the tip
        {30, 40, kBlue}, // past the width
        {63, 32, kBlue}, // past the tip
        {17, 32, kBlue}, // behind the joint
    });

    // Longer, narrower, green, and turned to point up.
    bone->setDebugDrawLength(24);
    bone->setDebugDrawWidth(4);
    bone->setDebugDrawColor(Color4F(0, 1, 0, 1));
    bone->setRotation(-90);
    frame();
    expectPixels({
        {20, 40, kGreen},
        {20, 48, kGreen},
        {20, 58, kBlue},
        {30, 32, kBlue},
        {26, 38, kBlue},
    });

    bone->setDebugDrawEnabled(false);
    frame();
    EXPECT_EQ(readPixel(20, 40), kBlue) << "off again";
}

} // namespace
