// The skeleton kit stand-in: armatures built from JSON data and advanced by the
// world clock, fades between animations, and module db from Lua.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "Factory.h"
#include "game_lua_state.h"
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

TEST(DragonBonesKit, HostileDataIsRefused)
{
    CCFactory factory;
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    for (const std::string& text : {std::string("{"), std::string("[]"), std::string(R"({"armature":{}})"),
                                    std::string(R"({"armature":[{"slot":[]}]})"), deep}) {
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

}  // namespace
