// The skeleton kit stand-in: armatures built from JSON data and advanced by the
// world clock, fades between animations, and module db from Lua.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <tuple>

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "Factory.h"
#include "game_lua_state.h"
#include "held_bytes.h"
#include "lua_module_openers.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"

namespace {

using namespace dragonBones;

// One armature "hero" with two slots and animations "walk" (12 frames) and
// "idle" (24 frames) at 24 frames a second.
const char* const kSkeleton = R"({"name":"knight","frameRate":24,"armature":[{"name":"hero",
    "slot":[{"name":"body"},{"name":"head"}],
    "animation":[{"name":"walk","duration":12},{"name":"idle","duration":24}]}]})";

TEST(DragonBonesKit, StatesPlayTheirTimesAndComplete)
{
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kSkeleton, "knight"), nullptr);
    Armature* armature = factory.buildArmature("hero", "knight");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getSlots().size(), 2u);
    EXPECT_EQ(armature->getSlot("head")->getClassTypeIndex(), CCSlot::getTypeIndex());
    EXPECT_EQ(factory.buildArmature("nobody"), nullptr);

    AnimationState* walk = armature->getAnimation()->play("walk", 2);
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->getTotalTime(), 0.5f);
    WorldClock clock;
    armature->setClock(&clock);
    clock.advanceTime(0.75f);
    EXPECT_EQ(walk->getCurrentPlayTimes(), 1u);
    EXPECT_FALSE(walk->isCompleted());
    clock.advanceTime(0.5f);
    EXPECT_TRUE(walk->isCompleted());
    EXPECT_FLOAT_EQ(walk->getCurrentTime(), 0.5f);
    EXPECT_FALSE(armature->getAnimation()->isPlaying());
    EXPECT_EQ(armature->getAnimation()->play("missing"), nullptr);
    armature->dispose();
    EXPECT_EQ(armature->getClock(), nullptr);
}

TEST(DragonBonesKit, FadeInFadesOutTheSameLayerAndReleasesIt)
{
    CCFactory factory;
    factory.parseDragonBonesData(kSkeleton, "knight");
    Armature* armature = factory.buildArmature("hero", "knight");
    Animation* animation = armature->getAnimation();
    animation->fadeIn("walk", 0.0f);
    AnimationState* idle = animation->fadeIn("idle", 0.2f);
    AnimationState* walk = animation->getState("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(idle->isFadeIn());
    EXPECT_TRUE(walk->isFadeOut());
    animation->advanceTime(0.1f);
    EXPECT_TRUE(idle->isFadeIn());
    animation->advanceTime(0.15f);
    EXPECT_TRUE(idle->isFadeComplete());
    // The faded-out state went back to the kit.
    EXPECT_EQ(animation->getState("walk"), nullptr);
    EXPECT_EQ(animation->getLastAnimationState(), idle);

    // Another layer keeps playing beside it.
    AnimationState* upper = animation->fadeIn("walk", 0.0f, -1, 1);
    EXPECT_EQ(animation->getState("idle"), idle);
    EXPECT_TRUE(upper->isPlaying());
}

// An export as the editor writes it, defaults left out: "walk" (0.5 s) loops
// and fades in over 0.25 s, "idle" loops, "jump" plays once, "wave" three
// times; the armature starts with "idle".
const char* const kExported = R"({"frameRate":24,"name":"walker","version":"5.5","compatibleVersion":"5.5",
 "armature":[{"type":"Armature","frameRate":24,"name":"walker",
  "bone":[{"name":"root"},{"length":20,"name":"leg","parent":"root","transform":{"x":4}}],
  "slot":[{"name":"leg","parent":"leg"}],
  "skin":[{"slot":[{"name":"leg","display":[{"name":"leg","transform":{"x":10}}]}]}],
  "animation":[{"duration":12,"playTimes":0,"fadeInTime":0.25,"name":"walk",
                "bone":[{"name":"leg","rotateFrame":[{"duration":6,"tweenEasing":0,"rotate":-20},
                                                     {"duration":6,"tweenEasing":0,"rotate":20},{"duration":0,"rotate":-20}]}]},
               {"duration":24,"playTimes":0,"name":"idle"},
               {"duration":6,"name":"jump","bone":[{"name":"leg","translateFrame":[{"duration":6,"tweenEasing":0},{"duration":0,"y":-10}]}]},
               {"duration":12,"playTimes":3,"name":"wave"}],
  "defaultActions":[{"gotoAndPlay":"idle"}]}]})";

TEST(DragonBonesKit, PlayCountsAndFadesBelowZeroAreTheData)
{
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kExported, "walker"), nullptr);
    const struct {
        const char* call;
        std::function<AnimationState*(Animation*)> play;
        int playTimes;  // 0: for ever
        float fadeInTime;
    } cases[] = {
        {"play(walk)", [](Animation* a) { return a->play("walk"); }, 0, 0.0f},
        {"play(jump)", [](Animation* a) { return a->play("jump"); }, 1, 0.0f},
        {"play(wave)", [](Animation* a) { return a->play("wave"); }, 3, 0.0f},
        {"play(wave, -7)", [](Animation* a) { return a->play("wave", -7); }, 3, 0.0f},
        {"play(walk, 2)", [](Animation* a) { return a->play("walk", 2); }, 2, 0.0f},
        {"play(jump, 0)", [](Animation* a) { return a->play("jump", 0); }, 0, 0.0f},
        {"fadeIn(walk)", [](Animation* a) { return a->fadeIn("walk"); }, 0, 0.25f},
        {"fadeIn(walk, 0.1)", [](Animation* a) { return a->fadeIn("walk", 0.1f); }, 0, 0.1f},
        {"fadeIn(jump, -1, 2)", [](Animation* a) { return a->fadeIn("jump", -1.0f, 2); }, 2, 0.0f},
        {"fadeIn(wave, NaN)", [](Animation* a) { return a->fadeIn("wave", std::nanf("")); }, 3, 0.0f},
        {"gotoAndPlayByTime(walk, 0.1)", [](Animation* a) { return a->gotoAndPlayByTime("walk", 0.1f); }, 0, 0.0f},
        {"gotoAndPlayByFrame(wave, 3)", [](Animation* a) { return a->gotoAndPlayByFrame("wave", 3); }, 3, 0.0f},
        {"gotoAndPlayByProgress(jump, 0.5, -1)",
         [](Animation* a) { return a->gotoAndPlayByProgress("jump", 0.5f, -1); }, 1, 0.0f},
        {"the default action", [](Animation* a) { return a->getLastAnimationState(); }, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        Armature* armature = factory.buildArmature("walker", "walker");
        ASSERT_NE(armature, nullptr);
        AnimationState* state = c.play(armature->getAnimation());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->playTimes, c.playTimes);
        EXPECT_FLOAT_EQ(state->fadeTotalTime, c.fadeInTime);
        EXPECT_EQ(state->isFadeIn(), c.fadeInTime > 0.0f);
        // Ten seconds: a loop plays on, a count ends.
        for (int step = 0; step < 100; ++step)
            armature->advanceTime(0.1f);
        EXPECT_EQ(state->isPlaying(), c.playTimes == 0);
        if (c.playTimes == 0)
            EXPECT_GE(state->getCurrentPlayTimes(), static_cast<unsigned>(9.0f / state->getTotalTime()));
        else
            EXPECT_EQ(state->getCurrentPlayTimes(), static_cast<unsigned>(c.playTimes));
        armature->dispose();
    }
}

// "walk" (0.5 s) sounds "thud" at its start and posts "step" at 0.25 s.
const char* const kEvents = R"({"name":"events","frameRate":24,"armature":[{"name":"hero","slot":[{"name":"body"}],
    "animation":[{"name":"walk","duration":12,"frame":[{"duration":6,"sound":"thud"},
                                                      {"duration":6,"events":[{"name":"step"}]}]},
                 {"name":"idle","duration":24}]}]})";

TEST(DragonBonesKit, DisplaysReceiveTheEventsOfTheirAnimationsInOrder)
{
    DragonBones::instance()->advanceTime(0.0f);
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kEvents, "events"), nullptr);
    cc::RefPtr<CCArmatureDisplay> display(factory.buildArmatureDisplay("hero", "events"));
    ASSERT_NE(display, nullptr);
    std::vector<std::string> log;
    auto record = [&log](const std::string& prefix) {
        return [&log, prefix](EventObject* event) {
            log.push_back(prefix + event->type + (event->name.empty() ? "" : ":" + event->name) +
                          (event->animationState ? "@" + event->animationState->getName() : ""));
        };
    };
    for (const char* type : {EventObject::START, EventObject::LOOP_COMPLETE, EventObject::COMPLETE,
                             EventObject::FADE_IN, EventObject::FADE_IN_COMPLETE, EventObject::FADE_OUT,
                             EventObject::FADE_OUT_COMPLETE, EventObject::FRAME_EVENT, EventObject::SOUND_EVENT})
        display->addDBEventListener(type, record(""));
    CCArmatureDisplay* manager = DragonBones::instance()->getEventManager();
    manager->addDBEventListener(EventObject::SOUND_EVENT, record("manager "));
    auto step = [&log](float time) {
        log.clear();
        advanceDragonBonesClock(time);
        return log;
    };
    using Lines = std::vector<std::string>;

    display->getAnimation()->play("walk", 2);
    // A state that fades in at once posts both fade events in its first
    // step, before "start"; every loop ends with "loopComplete", the last one
    // too, before "complete".
    EXPECT_EQ(step(0.1f), (Lines{"fadeIn@walk", "fadeInComplete@walk", "start@walk", "soundEvent:thud@walk",
                                 "manager soundEvent:thud@walk"}));
    EXPECT_EQ(step(0.2f), Lines{"frameEvent:step@walk"});
    EXPECT_EQ(step(0.3f), (Lines{"loopComplete@walk", "soundEvent:thud@walk", "manager soundEvent:thud@walk"}));
    EXPECT_EQ(step(0.5f), (Lines{"frameEvent:step@walk", "loopComplete@walk", "complete@walk"}));
    display->getAnimation()->fadeIn("idle", 0.2f);
    EXPECT_EQ(step(0.1f), (Lines{"fadeOut@walk", "fadeIn@idle", "start@idle"}));
    // The faded-out state is gone by the time its last event is handed out.
    EXPECT_EQ(step(0.1f), (Lines{"fadeOutComplete", "fadeInComplete@idle"}));
    manager->removeDBEventListener(EventObject::SOUND_EVENT, nullptr);

    // Events of an armature disposed before they are handed out are dropped.
    display->getAnimation()->play("walk", 1);
    display->getAnimation()->advanceTime(0.1f);
    display->dispose();
    EXPECT_TRUE(step(0.0f).empty());
}

// Bone "root" turned a quarter, "arm" 10 along it. "wave" (1 s) turns the arm
// a quarter over its first half (tweened) and moves it 5 on at its half (held),
// switching the hand's display there; "lift" raises the root by 20.
const char* const kBones = R"({"name":"bones","frameRate":24,"armature":[{"name":"arm",
    "bone":[{"name":"root","transform":{"skX":90}},{"name":"arm","parent":"root","transform":{"x":10}}],
    "slot":[{"name":"hand","parent":"arm"}],
    "skin":[{"slot":[{"name":"hand","display":[{"name":"open"},{"name":"fist"}]}]}],
    "animation":[
      {"name":"wave","duration":24,
       "bone":[{"name":"arm","rotateFrame":[{"duration":12,"tweenEasing":0,"rotate":0},{"duration":12,"rotate":90}],
                "translateFrame":[{"duration":12,"x":0},{"duration":12,"x":5}]}],
       "slot":[{"name":"hand","displayFrame":[{"duration":12,"value":0},{"duration":12,"value":1}]}]},
      {"name":"lift","duration":24,"bone":[{"name":"root","translateFrame":[{"duration":24,"y":20}]}]}]}]})";

TEST(DragonBonesKit, HugeStepsStayBounded)
{
    DragonBones::instance()->advanceTime(0.0f);
    CCFactory factory;
    factory.parseDragonBonesData(kEvents, "huge");
    cc::RefPtr<CCArmatureDisplay> display(factory.buildArmatureDisplay("hero", "huge"));
    int events = 0;
    display->addDBEventListener(EventObject::FRAME_EVENT, [&events](EventObject*) { ++events; });
    AnimationState* endless = display->getAnimation()->play("walk", 0);
    for (float delta : {1e30f, 3e38f, std::numeric_limits<float>::infinity(), -5.0f}) {
        events = 0;
        display->getAnimation()->advanceTime(delta);
        advanceDragonBonesClock(0.0f);
        // The keys of at most a few loops.
        EXPECT_LE(events, 5) << delta;
        EXPECT_TRUE(std::isfinite(endless->getCurrentTime()));
        EXPECT_LT(endless->getCurrentTime(), 0.5f);
    }
    EXPECT_GT(endless->getCurrentPlayTimes(), 1000u);
    display->dispose();
}

TEST(DragonBonesKit, TimelinesPoseBonesAndSlotsByTheStatesWeights)
{
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kBones, "bones"), nullptr);
    Armature* armature = factory.buildArmature("arm", "bones");
    ASSERT_NE(armature, nullptr);
    Bone* root = armature->getBone("root");
    Bone* arm = armature->getBone("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->getParent(), root);
    EXPECT_NEAR(arm->global.x, 0.0f, 1e-4f);
    EXPECT_NEAR(arm->global.y, 10.0f, 1e-4f);

    Animation* animation = armature->getAnimation();
    animation->play("wave");
    animation->advanceTime(0.25f);
    EXPECT_NEAR(arm->global.rotation, 135.0f, 1e-3f);  // tweened half-way
    EXPECT_NEAR(arm->global.y, 10.0f, 1e-4f);           // the move holds until its key
    Slot* hand = armature->getSlot("hand");
    EXPECT_EQ(hand->getDisplayIndex(), 0);
    animation->advanceTime(0.35f);
    EXPECT_NEAR(arm->global.rotation, 180.0f, 1e-3f);
    EXPECT_NEAR(arm->global.y, 15.0f, 1e-4f);
    EXPECT_EQ(hand->getDisplayIndex(), 1);

    // Half-way through a fade both animations count half.
    animation->fadeIn("lift", 0.2f);
    animation->advanceTime(0.1f);
    EXPECT_NEAR(root->global.y, 10.0f, 1e-3f);
    EXPECT_NEAR(arm->animationPose.rotation, 45.0f, 1e-3f);
    EXPECT_EQ(hand->getDisplayIndex(), 1);

    // A bone mask keeps a state to its bones.
    Armature* masked = factory.buildArmature("arm", "bones");
    AnimationState* lift = masked->getAnimation()->play("lift");
    lift->addBoneMask("arm");
    masked->getAnimation()->advanceTime(0.5f);
    EXPECT_NEAR(masked->getBone("root")->global.y, 0.0f, 1e-4f);
    armature->dispose();
    masked->dispose();
}

TEST(DragonBonesKit, HostileDataIsRefused)
{
    CCFactory factory;
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    for (const std::string& text : {std::string("{"), std::string("[]"), std::string(R"({"armature":{}})"),
                                    std::string(R"({"armature":[{"slot":[]}]})"),
                                    std::string(R"({"armature":[{"name":"a","bone":[{"name":"b","parent":"c"}]}]})"),
                                    deep}) {
        EXPECT_EQ(factory.parseDragonBonesData(text.data(), text.size(), "", 1.0f), nullptr) << text.substr(0, 40);
    }
    // Absurd durations and frame rates fall back to sane values.
    const std::string odd = R"({"frameRate":-5,"armature":[{"name":"a","animation":[{"name":"x","duration":1e300}]}]})";
    DragonBonesData* data = factory.parseDragonBonesData(odd.data(), odd.size(), "odd", 1.0f);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->frameRate, 24u);
    Armature* armature = factory.buildArmature("a", "odd");
    EXPECT_FLOAT_EQ(armature->getAnimation()->play("x")->getTotalTime(), 0.0f);
}

// A 4 x 4 PNG image at path.
void writeImage(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    cc::Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8));
    ASSERT_TRUE(image.saveToFile(path, false));
}

// An atlas of the image "hero_tex.png" with two regions, in the given format.
std::string atlasText(int format)
{
    return R"({"name":"hero","imagePath":"hero_tex.png","format":)" + std::to_string(format) +
           R"(,"SubTexture":[{"name":"body","x":0,"y":0,"width":2,"height":4},
           {"name":"head","x":2,"y":0,"width":2,"height":2},{"name":"bad","x":-5,"width":1e9}]})";
}

class DragonBonesAtlas : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->addSearchPath(folder.path() + "/game/", true);
        // Objects other tests released go now.
        DragonBones::instance()->advanceTime(0.0f);
    }
    void TearDown() override
    {
        cc::FileUtils::getInstance()->setSearchPaths(savedPaths);
        cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    }

    // The skeleton text and an atlas of the two regions, both under the name.
    void load(CCFactory& factory, const std::string& name, const char* skeleton)
    {
        writeImage(folder.file("game/" + name + "_tex.png"));
        folder.write("game/" + name + "_tex.json",
                     std::regex_replace(atlasText(0), std::regex("hero_tex"), name + "_tex"));
        ASSERT_NE(factory.parseDragonBonesData(skeleton, name), nullptr);
        ASSERT_NE(factory.loadTextureAtlasData(name + "_tex.json", name), nullptr);
    }

    TempFolder folder;
    std::vector<std::string> savedPaths;
};

TEST_F(DragonBonesAtlas, ImagesResolveBelowTheResFolderThroughTheSearchPaths)
{
    // The image lies under the game folder; the atlas file elsewhere, below a
    // folder "res" of its own.
    writeImage(folder.file("game/res/role/hero_tex.png"));
    const std::string atlasPath = folder.write("copy/res/role/hero_tex.json", atlasText(3));
    CCFactory factory;
    const auto previous = cc::Texture2D::getDefaultAlphaPixelFormat();
    auto* atlas = dynamic_cast<CCTextureAtlasData*>(factory.loadTextureAtlasData(atlasPath, "hero"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->imagePath, folder.file("game/res/role/hero_tex.png"));
    ASSERT_NE(atlas->getRenderTexture(), nullptr);
    EXPECT_EQ(atlas->getRenderTexture()->getPixelFormat(), cc::Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(cc::Texture2D::getDefaultAlphaPixelFormat(), previous);
    // Regions out of range are left out; each region has its frame.
    EXPECT_EQ(atlas->textures.size(), 2u);
    EXPECT_EQ(atlas->getTexture("head")->region.size.width, 2.0f);
    ASSERT_NE(atlas->getFrame("body"), nullptr);
    EXPECT_EQ(factory.getTextureAtlasData("hero")->size(), 1u);

    // A path without a folder leaves the image name as it stands; an image
    // that does not load leaves the default format alone.
    folder.write("game/plain_tex.json", atlasText(5));
    auto* plain = dynamic_cast<CCTextureAtlasData*>(factory.loadTextureAtlasData("plain_tex.json", "plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->imagePath, "hero_tex.png");
    EXPECT_EQ(plain->getRenderTexture(), nullptr);
    EXPECT_EQ(cc::Texture2D::getDefaultAlphaPixelFormat(), previous);

    for (const std::string& text : {std::string("[]"), std::string("{\"name\":\"a\0\"}", 12), std::string()}) {
        folder.write("game/hostile.json", text);
        EXPECT_EQ(factory.loadTextureAtlasData("hostile.json", "hostile"), nullptr) << text;
    }
}

TEST_F(DragonBonesAtlas, RefusedFilesAreLoggedUnderTheirGivenNames)
{
    folder.write("game/res/junk.json", "[]");
    const struct {
        const char* what;
        bool skeleton;
        const char* file;
        const char* line;
    } cases[] = {
        {"missing skeleton", true, "res/none_ske.json", "DragonBones: cannot load res/none_ske.json: no such file or an empty one"},
        {"skeleton that is not one", true, "res/junk.json", "DragonBones: cannot load res/junk.json: not a skeleton file that is read"},
        {"missing atlas", false, "res/none_tex.json", "DragonBones: cannot load res/none_tex.json: no such file or an empty one"},
        {"atlas that is not one", false, "res/junk.json", "DragonBones: cannot load res/junk.json: not a texture atlas file that is read"},
    };
    CCFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        const bool refused = c.skeleton ? factory.loadDragonBonesData(c.file, "x") == nullptr
                                        : factory.loadTextureAtlasData(c.file, "x") == nullptr;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(refused);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

TEST_F(DragonBonesAtlas, DataNoDisplayUsesIsReleasedAfterAFrameThatReleasedObjects)
{
    writeImage(folder.file("game/res/hero_tex.png"));
    folder.write("game/res/hero_tex.json", atlasText(0));
    folder.write("game/res/hero_ske.json", kSkeleton);
    CCFactory factory;
    ASSERT_NE(factory.loadDragonBonesData("res/hero_ske.json", "hero"), nullptr);
    auto* atlas = dynamic_cast<CCTextureAtlasData*>(factory.loadTextureAtlasData("res/hero_tex.json", "hero"));
    ASSERT_NE(atlas, nullptr);
    // Something outside the atlas shows one of its regions.
    cc::RefPtr<cc::Sprite> shown(cc::Sprite::createWithSpriteFrame(atlas->getFrame("head")));

    factory.releaseUnusedDragonBonesData();
    EXPECT_NE(factory.getDragonBonesData("hero"), nullptr);
    shown = nullptr;
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    // A frame that released no kit object runs no release pass.
    advanceDragonBonesClock(0.1f);
    EXPECT_NE(factory.getTextureAtlasData("hero"), nullptr);
    DragonBones::instance()->bufferObject(new AnimationState());
    advanceDragonBonesClock(0.1f);
    EXPECT_EQ(factory.getDragonBonesData("hero"), nullptr);
    EXPECT_EQ(factory.getTextureAtlasData("hero"), nullptr);
    // The texture stays in the engine's cache.
    EXPECT_NE(cc::Director::getInstance()->getTextureCache()->getTextureForKey(folder.file("game/res/hero_tex.png")),
              nullptr);
}

// Slot "hand" shows display 1 of two ("body", "head") at first; skin "bare"
// dresses only the body.
const char* const kDressed = R"({"name":"hero","frameRate":24,"armature":[{"name":"hero",
    "slot":[{"name":"body"},{"name":"hand","displayIndex":1}],
    "skin":[{"name":"","slot":[{"name":"body","display":[{"name":"body"}]},
                               {"name":"hand","display":[{"name":"body"},{"name":"head"}]}]},
            {"name":"bare","slot":[{"name":"body","display":[{"name":"head"}]}]}],
    "animation":[{"name":"walk","duration":12}]}]})";

TEST_F(DragonBonesAtlas, DisplaysShowTheirSlotsUntilTheyAreGone)
{
    writeImage(folder.file("game/res/hero_tex.png"));
    folder.write("game/res/hero_tex.json", atlasText(0));
    folder.write("game/res/hero_ske.json", kDressed);
    CCFactory factory;
    factory.loadDragonBonesData("res/hero_ske.json", "hero");
    auto* atlas = dynamic_cast<CCTextureAtlasData*>(factory.loadTextureAtlasData("res/hero_tex.json", "hero"));
    ASSERT_NE(atlas, nullptr);
    cc::RefPtr<cc::Node> scene(cc::Node::create());
    CCArmatureDisplay* display = factory.buildArmatureDisplay("hero", "hero");
    ASSERT_NE(display, nullptr);
    scene->addChild(display);
    // The region a slot's sprite shows; empty when it shows none.
    auto shown = [](Slot* slot) {
        auto* sprite = static_cast<cc::Sprite*>(static_cast<CCSlot*>(slot)->getCCDisplay());
        return sprite->isVisible() ? sprite->getTextureRect() : cc::Rect();
    };
    auto region = [atlas](const char* name) { return name ? atlas->getTexture(name)->region : cc::Rect(); };
    Armature* armature = display->getArmature();
    Slot* hand = armature->getSlot("hand");
    EXPECT_EQ(display->getChildrenCount(), 2u);
    EXPECT_EQ(shown(armature->getSlot("body")), region("body"));
    EXPECT_EQ(shown(hand), region("head"));
    const struct {
        int index;
        const char* frame;
    } changes[] = {{0, "body"}, {-1, nullptr}, {5, nullptr}, {1, "head"}};
    for (const auto& change : changes) {
        hand->setDisplayIndex(change.index);
        EXPECT_EQ(shown(hand), region(change.frame)) << change.index;
    }
    // Another skin; a slot it leaves out keeps the default skin's displays.
    cc::RefPtr<CCArmatureDisplay> bare(factory.buildArmatureDisplay("hero", "hero", "bare"));
    EXPECT_EQ(shown(bare->getArmature()->getSlot("body")), region("head"));
    EXPECT_EQ(bare->getArmature()->getSlot("hand")->displayNames.size(), 2u);
    bare = nullptr;

    // Displays replaced from the data's default skin, by name or as a list.
    Slot* body = armature->getSlot("body");
    EXPECT_TRUE(factory.replaceSlotDisplay("hero", "hero", "hand", "body", body, 0));
    EXPECT_EQ(shown(body), region("body"));
    EXPECT_TRUE(factory.replaceSlotDisplay("hero", "hero", "hand", "head", body));
    EXPECT_EQ(shown(body), region("head"));
    EXPECT_TRUE(factory.replaceSlotDisplay("hero", "hero", "hand", "body", body, 1));
    body->setDisplayIndex(1);
    EXPECT_EQ(shown(body), region("body"));
    for (const auto& [slotName, displayName, index] :
         {std::make_tuple("hand", "nothing", 0), std::make_tuple("nobody", "body", 0),
          std::make_tuple("hand", "body", 9)})
        EXPECT_FALSE(factory.replaceSlotDisplay("hero", "hero", slotName, displayName, body, index)) << slotName;
    EXPECT_FALSE(factory.replaceSlotDisplay("hero", "hero", "hand", "body", nullptr));
    EXPECT_TRUE(factory.replaceSlotDisplayList("hero", "hero", "body", body));
    EXPECT_EQ(body->displayNames, std::vector<std::string>{"body"});
    EXPECT_EQ(shown(body), cc::Rect());  // index 1 is past the new list
    EXPECT_FALSE(factory.replaceSlotDisplayList("nothing", "hero", "body", body));
    cc::RefPtr<cc::Sprite> texture(factory.getTextureDisplay("head", "hero"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getTextureRect(), region("head"));
    EXPECT_EQ(factory.getTextureDisplay("nothing", "hero"), nullptr);
    texture = nullptr;

    // While the display is on the scene its name survives every pass.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    DragonBones::instance()->bufferObject(new AnimationState());
    advanceDragonBonesClock(0.1f);
    ASSERT_NE(factory.getDragonBonesData("hero"), nullptr);
    scene->removeChild(display);
    advanceDragonBonesClock(0.1f);
    EXPECT_EQ(factory.getDragonBonesData("hero"), nullptr);
    EXPECT_EQ(factory.getTextureAtlasData("hero"), nullptr);
}

// Slot "body" (a 2 x 4 region) on bone "root" at (20, 10), turned a quarter.
const char* const kPosed = R"({"name":"posed","frameRate":24,"armature":[{"name":"posed",
    "bone":[{"name":"root","transform":{"x":20,"y":10,"skX":90}}],
    "slot":[{"name":"body","parent":"root"}],
    "skin":[{"slot":[{"name":"body","display":[{"name":"body"}]}]}],
    "animation":[{"name":"slide","duration":24,"bone":[{"name":"root","translateFrame":[{"duration":24,"x":6}]}]}]}]})";

TEST_F(DragonBonesAtlas, SlotDisplaysFollowTheirBonesAndAnswerHitTests)
{
    CCFactory factory;
    ASSERT_NO_FATAL_FAILURE(load(factory, "posed", kPosed));
    cc::RefPtr<CCArmatureDisplay> display(factory.buildArmatureDisplay("posed", "posed"));
    ASSERT_NE(display, nullptr);
    Armature* armature = display->getArmature();
    Slot* body = armature->getSlot("body");
    cc::Node* sprite = static_cast<CCSlot*>(body)->getCCDisplay();
    EXPECT_EQ(body->getParent(), armature->getBone("root"));
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 20.0f);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), -10.0f);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 90.0f);
    // Turned a quarter, the 2 x 4 region covers 4 across and 2 up.
    EXPECT_EQ(armature->containsPoint(21.5f, -10.0f), body);
    EXPECT_EQ(armature->containsPoint(20.0f, -11.5f), nullptr);
    body->setDisplayIndex(-1);
    EXPECT_EQ(armature->containsPoint(20.0f, -10.0f), nullptr);
    body->setDisplayIndex(0);
    // Animations move the display with the bone.
    display->getAnimation()->play("slide");
    display->getAnimation()->advanceTime(0.1f);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 26.0f);
    display->dispose();
}

// "left" stands its slot "body" on a bone "root" 30 to the left; "right"
// has a bone "root" 30 to the right and below it a bone "hand" 5 up.
const char* const kPair = R"({"name":"pair","frameRate":24,"armature":[
    {"name":"left","bone":[{"name":"root","transform":{"x":-30}}],"slot":[{"name":"body","parent":"root"}],
     "skin":[{"slot":[{"name":"body","display":[{"name":"body"}]}]}]},
    {"name":"right","bone":[{"name":"root","transform":{"x":30}},{"name":"hand","parent":"root","transform":{"y":-5}}],
     "slot":[{"name":"arm","parent":"hand"}],"skin":[{"slot":[{"name":"arm","display":[{"name":"head"}]}]}]}]})";

TEST_F(DragonBonesAtlas, LinksGoOrMoveWithWhatTheyName)
{
    CCFactory factory;
    ASSERT_NO_FATAL_FAILURE(load(factory, "pair", kPair));
    auto sprite = [](Slot* slot) { return static_cast<CCSlot*>(slot)->getCCDisplay(); };
    // The pool frees what nothing holds; the kit destroys what it released.
    auto collect = [] {
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        DragonBones::instance()->advanceTime(0.0f);
    };

    // A cleared display is no longer the armature's: the armature outlives it
    // and shows on another display.
    {
        cc::RefPtr<CCArmatureDisplay> display(factory.buildArmatureDisplay("left", "pair"));
        ASSERT_NE(display, nullptr);
        Armature* armature = display->getArmature();
        Slot* body = armature->getSlot("body");
        display->dbClear();
        EXPECT_EQ(display->getArmature(), nullptr);
        EXPECT_EQ(armature->getProxy(), nullptr);
        EXPECT_EQ(sprite(body)->getParent(), nullptr) << "the slot's sprite left the display";
        EXPECT_EQ(display->getChildrenCount(), 0u);
        display = nullptr;
        collect();
        EXPECT_EQ(armature->getDisplayProxy(), nullptr);
        armature->getAnimation()->play();
        armature->advanceTime(0.1f);
        cc::RefPtr<CCArmatureDisplay> second(CCArmatureDisplay::create());
        second->dbInit(armature);
        EXPECT_EQ(armature->getDisplayProxy(), second.get());
        EXPECT_EQ(sprite(body)->getParent(), second.get()) << "its sprite came into the display it shows on";
        armature->dispose();
        EXPECT_EQ(second->getArmature(), nullptr);
        collect();
    }

    // A slot moved into another armature follows that armature's bone and
    // shows in its display; the armature it left can go.
    const struct {
        const char* how;
        const char* bone;    // the bone name given to addSlot; null: _addSlotToSlotList
        const char* follows; // the bone of "right" it follows; null: none
        float x, y;          // where its sprite stands then
    } moves[] = {
        {"on a named bone", "hand", "hand", 30.0f, 5.0f},
        {"on its own bone's namesake", nullptr, "root", 30.0f, 0.0f},
        {"on no bone", "", nullptr, 0.0f, 0.0f},
        {"on an unknown bone", "nothing", nullptr, 0.0f, 0.0f},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.how);
        cc::RefPtr<CCArmatureDisplay> left(factory.buildArmatureDisplay("left", "pair"));
        cc::RefPtr<CCArmatureDisplay> right(factory.buildArmatureDisplay("right", "pair"));
        ASSERT_TRUE(left != nullptr && right != nullptr);
        Armature* to = right->getArmature();
        Slot* body = left->getArmature()->getSlot("body");
        if (move.bone != nullptr)
            to->addSlot(body, move.bone);
        else
            to->_addSlotToSlotList(body);
        EXPECT_EQ(left->getArmature()->getSlot("body"), nullptr);
        EXPECT_EQ(to->getSlot("body"), body);
        EXPECT_EQ(body->getParent(), move.follows != nullptr ? to->getBone(move.follows) : nullptr);
        EXPECT_EQ(sprite(body)->getParent(), right.get());
        EXPECT_EQ(left->getChildrenCount(), 0u);
        // The first armature and its bones go; the second steps on.
        left = nullptr;
        collect();
        sprite(body)->setPosition(0.0f, 0.0f);
        to->advanceTime(0.1f);
        EXPECT_FLOAT_EQ(sprite(body)->getPositionX(), move.x);
        EXPECT_FLOAT_EQ(sprite(body)->getPositionY(), move.y);
        // A slot taken out of its armature keeps neither its bone nor its place;
        // it still shows and hides, the armature it first stood in gone.
        to->removeSlot(body);
        EXPECT_EQ(body->getParent(), nullptr);
        EXPECT_EQ(sprite(body)->getParent(), nullptr);
        body->setDisplayIndex(-1);
        body->setDisplayIndex(0);
        EXPECT_TRUE(sprite(body)->isVisible());
        // The factory made it: it goes with the armature it was taken out of.
        right->dispose();
        collect();
    }
}

// Slots the factory made and a script took out of their armature go with
// that armature, whether it is disposed or its display is let go: the
// memory held after many rounds is what it was after a few.
TEST_F(DragonBonesAtlas, SlotsTakenOutGoWithTheirArmature)
{
    CCFactory factory;
    ASSERT_NO_FATAL_FAILURE(load(factory, "pair", kPair));
    auto collect = [] {
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        DragonBones::instance()->advanceTime(0.0f);
    };
    const struct {
        const char* how;
        bool dispose;
    } ends[] = {{"disposed", true}, {"its display let go", false}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.how);
        auto round = [&] {
            cc::RefPtr<CCArmatureDisplay> display(factory.buildArmatureDisplay("right", "pair"));
            ASSERT_NE(display, nullptr);
            Armature* armature = display->getArmature();
            armature->removeSlot(armature->getSlot("arm"));
            ASSERT_EQ(armature->getSlot("arm"), nullptr);
            if (end.dispose)
                armature->dispose();
            display = nullptr;
            collect();
        };
        for (int i = 0; i < 20; ++i)
            ASSERT_NO_FATAL_FAILURE(round());
        const int rounds = 1000;
        const size_t before = heldBytes();
        for (int i = 0; i < rounds; ++i)
            ASSERT_NO_FATAL_FAILURE(round());
        const size_t after = heldBytes();
        const double perRound = after > before ? static_cast<double>(after - before) / rounds : 0.0;
        // A slot kept costs more than a kilobyte.
        EXPECT_LT(perRound, 64.0) << "bytes kept a round: " << before << " held before " << rounds
                                  << " rounds, " << after << " after";
    }
}

class DragonBonesScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("knight_ske.json", kSkeleton);
        folder.write("knight_tex.json", R"({"name":"knight","imagePath":"knight_tex.png","SubTexture":[]})");
        folder.write("broken.json", "{\"armature\":");
        lua_pushstring(L, (folder.path() + "/").c_str());
        lua_setglobal(L, "FIXTURES");
        lua_pushlstring(L, kSkeleton, std::char_traits<char>::length(kSkeleton));
        lua_setglobal(L, "SKELETON");
    }

    TempFolder folder;
    // The script engine's state: the kit tells that engine of the objects it releases.
    lua_State* L = gameLuaState();
};

TEST_F(DragonBonesScripts, ScriptCases)
{
    EXPECT_TRUE(lua_harness::runFile(L, "dragonbones.lua"));
}

// With the engine modules whose hand-written readers the script calls.
TEST_F(DragonBonesScripts, FreedObjectsRaiseInEveryReader)
{
    bind_network_module(L);
    bind_extension_module(L);
    EXPECT_TRUE(lua_harness::runFile(L, "freed_arguments.lua"));
}

TEST_F(DragonBonesScripts, EventsCallTheScriptsFunctionsInOrder)
{
    EXPECT_TRUE(lua_harness::runFile(L, "dragonbones_events.lua"));
}

}  // namespace
