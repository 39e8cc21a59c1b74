// An animation that starts puts what it does not key back to the setup pose:
// after "turn" (which shuts the eye, fades it, lifts the arm and puts the
// sleeve over the hand), "walk" (which keys none of these) draws as it does
// played alone, in the newer export form and in the older one, however it is
// started. What another state still plays (a layer above, a fade-out under
// way) is left to it. Drawn on the real headless GL context and read back.
// DORVANE_SAVE_FRAMES=<folder> keeps each compared frame there as PNG.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Scene.h"
#include "Factory.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"

namespace slot_pose {

using namespace dragonBones;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

// An 8 x 4 picture, red on its left half and green on its right.
const char* const kAtlas = R"({"name":"cub","imagePath":"cub_tex.png","SubTexture":[
    {"name":"red","x":0,"y":0,"width":4,"height":4},{"name":"green","x":4,"y":0,"width":4,"height":4}]})";

// A cub at (48, 32): its eye 30 to the left (red open, green shut), a red
// sleeve under a green hand on the arm 25 to the right, a small red foot on
// the leg 22 up. "turn" shuts the eye at half alpha, takes the arm 20 down
// and puts the sleeve over the hand; "walk" takes the leg 20 to the right in
// a second. Both loop. The newer form, as the editor writes it.
const char* const kCub = R"({"frameRate":10,"name":"cub","version":"5.5","compatibleVersion":"5.5","armature":[
 {"type":"Armature","frameRate":10,"name":"cub",
  "bone":[{"name":"root"},{"name":"arm","parent":"root","transform":{"x":25}},
          {"name":"leg","parent":"root","transform":{"y":-22}}],
  "slot":[{"name":"eye","parent":"root"},{"name":"sleeve","parent":"arm"},{"name":"hand","parent":"arm"},
          {"name":"foot","parent":"leg"}],
  "skin":[{"slot":[
    {"name":"eye","display":[{"name":"red","transform":{"x":-30,"scX":4,"scY":4}},
                             {"name":"green","transform":{"x":-30,"scX":4,"scY":4}}]},
    {"name":"sleeve","display":[{"name":"red","transform":{"scX":4,"scY":4}}]},
    {"name":"hand","display":[{"name":"green","transform":{"scX":4,"scY":4}}]},
    {"name":"foot","display":[{"name":"red","transform":{"scX":2,"scY":2}}]}]}],
  "animation":[
   {"duration":10,"playTimes":0,"name":"turn",
    "bone":[{"name":"arm","translateFrame":[{"duration":10,"y":20}]}],
    "slot":[{"name":"eye","displayFrame":[{"duration":10,"value":1}],"colorFrame":[{"duration":10,"value":{"aM":50}}]}],
    "zOrder":{"frame":[{"duration":10,"zOrder":[1,1]}]}},
   {"duration":10,"playTimes":0,"name":"walk",
    "bone":[{"name":"leg","translateFrame":[{"duration":10,"tweenEasing":0},{"duration":0,"x":20}]}]}]}]})";

// The same cub in the older form (whole poses and slot keys in one list,
// the slots' display indexes given), without the draw order key.
const char* const kOlderCub = R"({"frameRate":10,"name":"cub","version":"4.5","armature":[
 {"type":"Armature","frameRate":10,"name":"cub",
  "bone":[{"name":"root"},{"name":"arm","parent":"root","transform":{"x":25}},
          {"name":"leg","parent":"root","transform":{"y":-22}}],
  "slot":[{"name":"eye","parent":"root","displayIndex":0},{"name":"sleeve","parent":"arm","displayIndex":0},
          {"name":"hand","parent":"arm","displayIndex":0},{"name":"foot","parent":"leg","displayIndex":0}],
  "skin":[{"name":"","slot":[
    {"name":"eye","display":[{"name":"red","transform":{"x":-30,"scX":4,"scY":4}},
                             {"name":"green","transform":{"x":-30,"scX":4,"scY":4}}]},
    {"name":"sleeve","display":[{"name":"red","transform":{"scX":4,"scY":4}}]},
    {"name":"hand","display":[{"name":"green","transform":{"scX":4,"scY":4}}]},
    {"name":"foot","display":[{"name":"red","transform":{"scX":2,"scY":2}}]}]}],
  "animation":[
   {"duration":10,"playTimes":0,"name":"turn",
    "bone":[{"name":"arm","frame":[{"duration":10,"transform":{"y":20}}]}],
    "slot":[{"name":"eye","frame":[{"duration":10,"displayIndex":1,"color":{"aM":50}}]}]},
   {"duration":10,"playTimes":0,"name":"walk",
    "bone":[{"name":"leg","frame":[{"duration":10,"tweenEasing":0,"transform":{}},{"duration":0,"transform":{"x":20}}]}]}]}]})";

// What a frame shows of the cub, and what its slots and bones hold.
struct Seen {
    std::vector<unsigned char> pixels;
    int eyeDisplay = 0;
    float eyeAlpha = 0.0f;
    float armX = 0.0f, armY = 0.0f, legX = 0.0f;
    bool sleeveOverHand = false;
};

class DragonBonesPose : public testing::Test {
protected:
    void SetUp() override
    {
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        cc::GLView::setGLContextAttrs(attrs);
        view = cc::GLViewImpl::createWithRect("pose", cc::Rect(0, 0, kWidth, kHeight), 1.0f, false);
        if (view == nullptr || !view->isOpenGLReady())
            GTEST_SKIP() << "no headless GL context on this machine";
        director->setOpenGLView(view);
        director->setClearColor(cc::Color4F(0, 0, 1, 1));
        scene = cc::Scene::create();
        director->replaceScene(scene);
        DragonBones::instance()->advanceTime(0.0f);
        std::vector<unsigned char> pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                pixels.insert(pixels.end(), {static_cast<unsigned char>(x < 4 ? 255 : 0),
                                             static_cast<unsigned char>(x < 4 ? 0 : 255), 0, 255});
        cc::Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 4, 8));
        ASSERT_TRUE(image.saveToFile(folder.file("cub_tex.png"), false));
        folder.write("cub_tex.json", kAtlas);
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->addSearchPath(folder.path() + "/", true);
        ASSERT_NE(factory.parseDragonBonesData(kCub, "cub"), nullptr);
        ASSERT_NE(factory.parseDragonBonesData(kOlderCub, "olderCub"), nullptr);
        ASSERT_NE(factory.loadTextureAtlasData("cub_tex.json", "cub"), nullptr);
    }
    void TearDown() override
    {
        if (view == nullptr || !view->isOpenGLReady())
            return;
        cc::FileUtils::getInstance()->setSearchPaths(savedPaths);
        director->setOpenGLView(nullptr);
        director->setClearColor(cc::Color4F(0, 0, 0, 0));
        cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    }
    CCArmatureDisplay* show(const char* data)
    {
        CCArmatureDisplay* display = factory.buildArmatureDisplay("cub", data, "", "cub");
        EXPECT_NE(display, nullptr);
        if (display != nullptr) {
            display->setPosition(48, 32);
            scene->addChild(display);
        }
        return display;
    }
    // Draws the cub alone and reads the frame and its slots back; the frame
    // is kept when asked.
    Seen see(CCArmatureDisplay* display, const std::string& name)
    {
        director->mainLoop(0);
        Seen seen;
        seen.pixels.resize(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, seen.pixels.data());
        Armature* armature = display->getArmature();
        const Slot* eye = armature->getSlot("eye");
        seen.eyeDisplay = eye->getDisplayIndex();
        seen.eyeAlpha = eye->getColor().alphaMultiplier;
        seen.armX = armature->getBone("arm")->globalMatrix.tx;
        seen.armY = armature->getBone("arm")->globalMatrix.ty;
        seen.legX = armature->getBone("leg")->globalMatrix.tx;
        seen.sleeveOverHand = armature->getSlot("sleeve")->getZOrder() > armature->getSlot("hand")->getZOrder();
        if (const char* keep = std::getenv("DORVANE_SAVE_FRAMES")) {
            std::vector<unsigned char> flipped(seen.pixels.size());
            for (int y = 0; y < kHeight; ++y)
                std::copy_n(&seen.pixels[size_t(kHeight - 1 - y) * kWidth * 4], kWidth * 4,
                            &flipped[size_t(y) * kWidth * 4]);
            cc::Image image;
            if (image.initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), kWidth, kHeight, 8))
                image.saveToFile(std::string(keep) + "/dragonbones_pose_" + name + ".png", false);
        }
        return seen;
    }
    // The colour at (x, y), bottom up.
    static std::vector<int> at(const Seen& seen, int x, int y)
    {
        const unsigned char* p = &seen.pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    cc::Director* director = cc::Director::getInstance();
    cc::GLViewImpl* view = nullptr;
    cc::Scene* scene = nullptr;
    TempFolder folder;
    std::vector<std::string> savedPaths;
    CCFactory factory;
};

struct Start {
    const char* name;
    std::function<void(Animation*)> walk;
};

const Start kStarts[] = {
    {"play", [](Animation* a) { a->play("walk"); }},
    {"fadeIn over 0.2 s", [](Animation* a) { a->fadeIn("walk", 0.2f); }},
    {"gotoAndPlayByTime", [](Animation* a) { a->gotoAndPlayByTime("walk", 0.1f); }},
    {"gotoAndPlayByFrame", [](Animation* a) { a->gotoAndPlayByFrame("walk", 1); }},
    {"gotoAndPlayByProgress", [](Animation* a) { a->gotoAndPlayByProgress("walk", 0.1f); }},
    {"gotoAndStopByTime", [](Animation* a) { a->gotoAndStopByTime("walk", 0.3f); }},
};

TEST_F(DragonBonesPose, AnAnimationThatKeysNeitherSlotNorBoneDrawsAsItDoesPlayedAlone)
{
    for (const char* data : {"cub", "olderCub"})
        for (const Start& start : kStarts) {
            const std::string row = std::string(data) + ", " + start.name;
            SCOPED_TRACE(row);
            CCArmatureDisplay* alone = show(data);
            if (alone == nullptr)
                continue;
            start.walk(alone->getAnimation());
            for (int step = 0; step < 4; ++step)
                alone->getArmature()->advanceTime(0.1f);
            const Seen expected = see(alone, std::string(data) + "_walk_alone");
            alone->removeFromParent();

            CCArmatureDisplay* cub = show(data);
            if (cub == nullptr)
                continue;
            cub->getAnimation()->play("turn");
            cub->getArmature()->advanceTime(0.5f);
            const Seen turned = see(cub, std::string(data) + "_turned");
            // The fixture shows what it guards: "turn" changed each of them.
            EXPECT_EQ(turned.eyeDisplay, 1);
            EXPECT_EQ(at(turned, 18, 32), (std::vector<int>{0, 128, 127})) << "the shut eye at half alpha";
            EXPECT_EQ(at(turned, 73, 12), (std::vector<int>{std::string(data) == "cub" ? 255 : 0,
                                                              std::string(data) == "cub" ? 0 : 255, 0}))
                << "the arm 20 down, the sleeve over the hand in the newer form";
            start.walk(cub->getAnimation());
            for (int step = 0; step < 4; ++step)
                cub->getArmature()->advanceTime(0.1f);
            const Seen got = see(cub, std::string(data) + "_walk_after_turn");
            cub->removeFromParent();

            EXPECT_EQ(got.eyeDisplay, expected.eyeDisplay) << "the eye's display";
            EXPECT_EQ(got.eyeDisplay, 0) << "the setup's display";
            EXPECT_FLOAT_EQ(got.eyeAlpha, expected.eyeAlpha) << "the eye's colour";
            EXPECT_FLOAT_EQ(got.armX, expected.armX) << "the arm";
            EXPECT_FLOAT_EQ(got.armY, expected.armY) << "the arm";
            EXPECT_FLOAT_EQ(got.legX, expected.legX) << "the leg walks on";
            EXPECT_EQ(got.sleeveOverHand, expected.sleeveOverHand) << "the draw order";
            EXPECT_EQ(at(got, 18, 32), (std::vector<int>{255, 0, 0})) << "the open eye";
            EXPECT_EQ(at(got, 73, 32), (std::vector<int>{0, 255, 0})) << "the hand over the sleeve, back up";
            size_t differ = 0;
            for (size_t i = 0; i < got.pixels.size(); ++i)
                differ += got.pixels[i] != expected.pixels[i];
            EXPECT_EQ(differ, 0u) << "bytes of the frame unlike walk played alone";
        }
}

// A display another state still keys is left to it: "turn" fading out, or
// playing on a layer above or below the one "walk" starts on; once the
// fade-out is over, the display is put back.
TEST_F(DragonBonesPose, ADisplayAnotherStateKeysIsLeftToIt)
{
    const struct {
        const char* name;
        std::function<void(Animation*)> act;
        float after;    // seconds stepped after the act
        int eyeDisplay; // then
    } rows[] = {
        {"a fade-out under way", [](Animation* a) { a->fadeIn("walk", 0.4f); }, 0.2f, 1},
        {"the fade-out over", [](Animation* a) { a->fadeIn("walk", 0.4f); }, 0.5f, 0},
        {"walk on a layer above", [](Animation* a) { a->fadeIn("walk", 0.0f, -1, 1); }, 0.3f, 1},
        {"walk on a layer below", [](Animation* a) { a->fadeIn("walk", 0.0f, -1, -1); }, 0.3f, 1},
    };
    for (const char* data : {"cub", "olderCub"})
        for (const auto& r : rows) {
            const std::string row = std::string(data) + ", " + r.name;
            SCOPED_TRACE(row);
            CCArmatureDisplay* cub = show(data);
            if (cub == nullptr)
                continue;
            cub->getAnimation()->play("turn");
            cub->getArmature()->advanceTime(0.5f);
            r.act(cub->getAnimation());
            cub->getArmature()->advanceTime(r.after);
            EXPECT_EQ(see(cub, "left").eyeDisplay, r.eyeDisplay);
            cub->removeFromParent();
        }
}

// Once an animation has started, a display a script sets holds while it
// plays on; the next animation that starts puts it back.
TEST_F(DragonBonesPose, ADisplayAScriptSetsHoldsUntilTheNextStart)
{
    for (const char* data : {"cub", "olderCub"}) {
        SCOPED_TRACE(data);
        CCArmatureDisplay* cub = show(data);
        if (cub == nullptr)
            continue;
        Slot* eye = cub->getArmature()->getSlot("eye");
        cub->getAnimation()->play("walk");
        cub->getArmature()->advanceTime(0.1f);
        eye->setDisplayIndex(1);
        cub->getArmature()->advanceTime(0.3f);
        EXPECT_EQ(see(cub, "script").eyeDisplay, 1) << "held while walk plays";
        cub->getAnimation()->gotoAndPlayByTime("walk", 0.0f);
        cub->getArmature()->advanceTime(0.1f);
        EXPECT_EQ(see(cub, "script").eyeDisplay, 0) << "put back by the next start";
        cub->removeFromParent();
    }
}

} // namespace slot_pose
