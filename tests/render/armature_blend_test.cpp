// Blend functions of armatures and bones reaching their sprite displays,
// read back from the frame: a red skin over the blue clear colour.
#include "render_support.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "studio/ArmatureTypes.h"
#include "temp_folder.h"

#include <GL/glew.h>

namespace {

// The display gives only a name, "lamp_glass.png", which SetUp registers as a sprite frame before
// any armature is created from this data.
const char* const kLamp = R"({
  "version": 1.0,
  "armatures": [{"name": "lamp", "bones": [
    {"name": "glass", "displays": [{"type": "sprite", "name": "lamp_glass.png"}]}]}],
  "animations": []
})";

class ArmatureBlend : public Render {
protected:
    void SetUp() override
    {
        Render::SetUp();
        // Drops armature data an earlier user of the singleton may have left; getInstance() below
        // then starts afresh.
        ccs::ArmatureDataManager::destroyInstance();
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(makeTexture(std::vector<std::vector<Pixel>>(4, std::vector<Pixel>(4, kRed))),
                                           Rect(0, 0, 4, 4)),
            "lamp_glass.png");
        const std::string path = folder.write("lamp.json", kLamp);
        ccs::ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    }
    void TearDown() override
    {
        SpriteFrameCache::getInstance()->removeSpriteFrameByName("lamp_glass.png");
        ccs::ArmatureDataManager::destroyInstance();
        Render::TearDown();
    }
    TempFolder folder;
};

TEST_F(ArmatureBlend, BlendFunctionsReachTheDisplaySprites)
{
    const Pixel kMagenta{255, 0, 255};
    // Source plus destination: red (255, 0, 0) over blue (0, 0, 255) gives magenta.
    const BlendFunc kAdd{GL_ONE, GL_ONE};
    // Zero times the source plus the destination: the skin is drawn but the blue behind it stays.
    const BlendFunc kHidden{GL_ZERO, GL_ONE};
    struct Case {
        const char* what;
        const BlendFunc* armature; // null: not set
        const BlendFunc* bone;
        Pixel seen;
    } cases[] = {
        {"neither set: the skin's own", nullptr, nullptr, kRed},
        {"the armature's added", &kAdd, nullptr, kMagenta},
        {"the armature's hiding", &kHidden, nullptr, kBlue},
        {"the bone's over the armature's", &kHidden, &kAdd, kMagenta},
        {"the bone's alone", nullptr, &kHidden, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ccs::Armature* lamp = ccs::Armature::create("lamp");
        ASSERT_NE(lamp, nullptr);
        ASSERT_NE(lamp->getBone("glass"), nullptr);
        lamp->setScale(5); // 20 x 20 around the middle
        lamp->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        if (c.armature)
            lamp->setBlendFunc(*c.armature);
        // Set after the armature's, so the case with both expects the bone's function to win:
        // magenta, where the armature's alone would leave blue.
        if (c.bone)
            lamp->getBone("glass")->setBlendFunc(*c.bone);
        scene->addChild(lamp);
        frame();
        EXPECT_EQ(readPixel(kWidth / 2, kHeight / 2), c.seen) << c.what;
        // Well outside the 20 x 20 square, so the clear colour must survive whichever function is
        // in use.
        EXPECT_EQ(readPixel(5, 5), kBlue) << c.what;
        // Without this the next lamp would blend over this one instead of over the clear colour.
        lamp->removeFromParent();
    }
}

} // namespace
