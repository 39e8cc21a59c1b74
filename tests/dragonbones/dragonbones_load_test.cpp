// Files the engine factory loads: the same file loaded again hands back the
// data already loaded, also after the release pass took it from its name,
// so a game that loads before each build pays one parse and keeps one copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "base/Ref.h"
#include "Factory.h"
#include "peak_memory.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"
#include "thread_time.h"

namespace {

using namespace dragonBones;

// A skeleton "crowd" with an armature of `bones` bones, each with a slot, and
// one animation that moves every bone through eight keys (about 1 KB of text
// a bone), and a small armature "one" of one slot.
std::string crowdSkeleton(int bones)
{
    std::string bone, slot, skin, timelines;
    for (int i = 0; i < bones; ++i) {
        const std::string name = "b" + std::to_string(i);
        bone += R"(,{"name":")" + name + R"(","parent":"root","transform":{"x":)" + std::to_string(i % 40) + "}}";
        slot += std::string(i ? "," : "") + R"({"name":")" + name + R"(","parent":")" + name + R"("})";
        skin += std::string(i ? "," : "") + R"({"name":")" + name + R"(","display":[{"name":"dot"}]})";
        std::string keys;
        for (int k = 0; k < 8; ++k)
            keys += std::string(k ? "," : "") + R"({"duration":3,"tweenEasing":0,"x":)" + std::to_string(k * 3 + i % 7) +
                    R"(,"y":)" + std::to_string(k - i % 5) + "}";
        timelines += std::string(i ? "," : "") + R"({"name":")" + name + R"(","translateFrame":[)" + keys + "]}";
    }
    return R"({"name":"crowd","frameRate":24,"armature":[{"name":"crowd","bone":[{"name":"root"})" + bone +
           R"(],"slot":[)" + slot + R"(],"skin":[{"slot":[)" + skin +
           R"(]}],"animation":[{"name":"mill","duration":24,"playTimes":0,"bone":[)" + timelines + "]}]}," +
           R"({"name":"one","bone":[{"name":"root"}],"slot":[{"name":"s","parent":"root"}],)" +
           R"("skin":[{"slot":[{"name":"s","display":[{"name":"dot"}]}]}]}]})";
}

const char* const kCrowdAtlas =
    R"({"name":"crowd","imagePath":"crowd_tex.png","SubTexture":[{"name":"dot","x":0,"y":0,"width":4,"height":4}]})";

class DragonBonesLoad : public testing::Test {
protected:
    void SetUp() override
    {
        folder.write("res/crowd_tex.json", kCrowdAtlas);
        const std::vector<unsigned char> pixels(4 * 4 * 4, 200);
        cc::Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8));
        ASSERT_TRUE(image.saveToFile(folder.file("res/crowd_tex.png"), false));
        folder.write("res/crowd_ske.json", crowdSkeleton(1000));
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->addSearchPath(folder.path() + "/", true);
        // Objects other tests released go now.
        DragonBones::instance()->advanceTime(0.0f);
    }
    void TearDown() override
    {
        cc::FileUtils::getInstance()->setSearchPaths(savedPaths);
        cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    }
    // Ends a frame: the displays built go, the next step releases them
    // and, with them, the data no display uses.
    static void endFrame(std::vector<cc::RefPtr<CCArmatureDisplay>>& displays)
    {
        advanceDragonBonesClock(0.02f);
        displays.clear();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        advanceDragonBonesClock(0.02f);
    }

    TempFolder folder;
    std::vector<std::string> savedPaths;
};

// As a game that loads before each build: ten loads and builds a frame,
// measured after the first frame. Each load is timed on its own thread's
// clock: what a busy machine takes from the thread does not count.
TEST_F(DragonBonesLoad, AFileLoadedAgainIsOneParseAndOneCopy)
{
    CCFactory factory;
    std::vector<cc::RefPtr<CCArmatureDisplay>> displays;
    auto loadAndBuild = [&] {
        const double start = threadSeconds();
        DragonBonesData* data = factory.loadDragonBonesData("res/crowd_ske.json");
        TextureAtlasData* atlas = factory.loadTextureAtlasData("res/crowd_tex.json");
        const double seconds = threadSeconds() - start;
        EXPECT_TRUE(data != nullptr && atlas != nullptr);
        displays.emplace_back(factory.buildArmatureDisplay("one"));
        EXPECT_NE(displays.back(), nullptr);
        return seconds;
    };
    // The picture is in the texture cache and the files were read before:
    // the first load pays the two parses alone.
    ASSERT_NE(cc::Director::getInstance()->getTextureCache()->addImage(folder.file("res/crowd_tex.png")), nullptr);
    for (const char* file : {"res/crowd_ske.json", "res/crowd_tex.json"})
        ASSERT_FALSE(cc::FileUtils::getInstance()->getStringFromFile(file).empty());
    const double first = loadAndBuild();
    for (int i = 1; i < 10; ++i)
        loadAndBuild();
    endFrame(displays);
    // The release pass took the data from its name, as a script sees it.
    EXPECT_EQ(factory.getDragonBonesData("crowd"), nullptr);
    EXPECT_EQ(factory.getTextureAtlasData("crowd"), nullptr);

    std::vector<double> afterRelease, sameFrame;
    PeakGrowth growth;
    for (int frame = 0; frame < 10; ++frame) {
        for (int i = 0; i < 10; ++i)
            (i == 0 ? afterRelease : sameFrame).push_back(loadAndBuild());
        ASSERT_EQ(factory.getTextureAtlasData("crowd")->size(), 1u) << "an atlas appended again";
        endFrame(displays);
        ASSERT_EQ(factory.getDragonBonesData("crowd"), nullptr);
    }
    // A parse of this file keeps about 1.2 MB: 100 of them would keep 120 MB.
    EXPECT_LT(growth.bytes(), (int64_t(8) << 20) + kQuarantineBytes) << "100 loads of the same two files";
    // A load after the first costs under a tenth of it, in the frame of a
    // load and after a release pass alike.
    for (auto* loads : {&afterRelease, &sameFrame}) {
        std::nth_element(loads->begin(), loads->begin() + loads->size() / 2, loads->end());
        const double median = (*loads)[loads->size() / 2];
        EXPECT_LT(median * 10.0, first) << (loads == &afterRelease ? "after a release pass: " : "in the same frame: ")
                                        << median * 1e6 << " us a load, the first " << first * 1e6 << " us";
    }
}

TEST_F(DragonBonesLoad, ALoadHandsBackTheFilesDataUnlessTheFileChanged)
{
    CCFactory factory;
    DragonBonesData* data = factory.loadDragonBonesData("res/crowd_ske.json");
    TextureAtlasData* atlas = factory.loadTextureAtlasData("res/crowd_tex.json");
    ASSERT_TRUE(data != nullptr && atlas != nullptr);
    // Under another name too, the same data.
    EXPECT_EQ(factory.loadDragonBonesData("res/crowd_ske.json", "extra"), data);
    EXPECT_EQ(factory.getDragonBonesData("extra"), data);
    EXPECT_EQ(factory.getDragonBonesData("crowd"), data);

    // Taken back after the release pass: its regions show again.
    std::vector<cc::RefPtr<CCArmatureDisplay>> displays{factory.buildArmatureDisplay("crowd")};
    endFrame(displays);
    ASSERT_EQ(factory.getDragonBonesData("crowd"), nullptr);
    EXPECT_EQ(factory.loadDragonBonesData("res/crowd_ske.json"), data);
    EXPECT_EQ(factory.loadTextureAtlasData("res/crowd_tex.json"), atlas);
    EXPECT_NE(factory.getTextureDisplay("dot"), nullptr);
    displays.emplace_back(factory.buildArmatureDisplay("crowd"));
    ASSERT_NE(displays.back(), nullptr);

    // A file written anew since it was read is read again.
    endFrame(displays);
    ASSERT_EQ(factory.getDragonBonesData("crowd"), nullptr);
    folder.write("res/crowd_ske.json", crowdSkeleton(3) + std::string(64, ' '));
    DragonBonesData* changed = factory.loadDragonBonesData("res/crowd_ske.json");
    ASSERT_NE(changed, nullptr);
    cc::RefPtr<CCArmatureDisplay> display(factory.buildArmatureDisplay("crowd"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getArmature()->getBones().size(), 4u);
}

// Armatures built from one animation share its keys: 100 dancers of a
// 10,000-key dance cost what their bones and slots cost, not 100 copies of
// the dance (about 1 MB each).
TEST(DragonBonesShare, ArmaturesOfOneDataShareItsAnimations)
{
    std::string timelines;
    for (int bone = 0; bone < 4; ++bone) {
        std::string keys;
        for (int k = 0; k < 2500; ++k)
            keys += std::string(k ? "," : "") + R"({"duration":1,"tweenEasing":0,"rotate":)" + std::to_string(k % 90) + "}";
        timelines += std::string(bone ? "," : "") + R"({"name":"b)" + std::to_string(bone) + R"(","rotateFrame":[)" +
                     keys + "]}";
    }
    const std::string skeleton =
        R"({"name":"dance","frameRate":24,"armature":[{"name":"dancer","bone":[{"name":"b0"},{"name":"b1"},)"
        R"({"name":"b2"},{"name":"b3"}],"animation":[{"name":"dance","duration":2500,"playTimes":0,"bone":[)" +
        timelines + "]}]}]}";
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(skeleton.c_str(), "dance"), nullptr);
    std::vector<Armature*> dancers;
    PeakGrowth growth;
    for (int i = 0; i < 100; ++i) {
        dancers.push_back(factory.buildArmature("dancer", "dance"));
        ASSERT_NE(dancers.back(), nullptr);
        dancers.back()->getAnimation()->play("dance");
        dancers.back()->advanceTime(0.5f + i * 0.01f);
    }
    EXPECT_NEAR(dancers[10]->getBone("b2")->animationPose.rotation, 14.4f, 1e-2f);
    EXPECT_LT(growth.bytes(), (int64_t(8) << 20) + kQuarantineBytes) << "100 armatures of one animation";
    for (Armature* dancer : dancers)
        dancer->dispose();
}

}  // namespace
