// States blended over time as the kit's runtime plays them: bone masks that
// take a bone with every bone below it, slot colours that follow a fade, and
// the events of several layers handed out highest layer first. Fixtures are
// written as the editor exports them (5.5, defaults left out).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Factory.h"

namespace {

using namespace dragonBones;

// A mech: root > pelvis > chest > neck > head, chest > arm > hand,
// pelvis > leg. "walk" (1 s, looping) turns every bone 10 degrees
// clockwise; "attack" (1 s) turns every bone 30 the other way.
const char* const kMech = R"({"frameRate":10,"name":"mech","version":"5.5","compatibleVersion":"5.5",
 "armature":[{"type":"Armature","frameRate":10,"name":"mech",
  "bone":[{"name":"root"},{"name":"pelvis","parent":"root"},{"length":30,"name":"chest","parent":"pelvis"},
          {"name":"neck","parent":"chest","transform":{"x":30}},{"name":"head","parent":"neck","transform":{"x":8}},
          {"length":20,"name":"arm","parent":"chest","transform":{"x":20,"y":5}},
          {"name":"hand","parent":"arm","transform":{"x":20}},{"length":25,"name":"leg","parent":"pelvis"}],
  "slot":[{"name":"chest","parent":"chest"}],
  "skin":[{"slot":[{"name":"chest","display":[{"name":"chest"}]}]}],
  "animation":[
   {"duration":10,"playTimes":0,"name":"walk","bone":[
     {"name":"root","rotateFrame":[{"duration":10,"rotate":10}]},
     {"name":"pelvis","rotateFrame":[{"duration":10,"rotate":10}]},
     {"name":"chest","rotateFrame":[{"duration":10,"rotate":10}]},
     {"name":"neck","rotateFrame":[{"duration":10,"rotate":10}]},
     {"name":"head","rotateFrame":[{"duration":10,"rotate":10}]},
     {"name":"arm","rotateFrame":[{"duration":10,"rotate":10}]},
     {"name":"hand","rotateFrame":[{"duration":10,"rotate":10}]},
     {"name":"leg","rotateFrame":[{"duration":10,"rotate":10}]}]},
   {"duration":10,"name":"attack","bone":[
     {"name":"root","rotateFrame":[{"duration":10,"rotate":-30}]},
     {"name":"pelvis","rotateFrame":[{"duration":10,"rotate":-30}]},
     {"name":"chest","rotateFrame":[{"duration":10,"rotate":-30}]},
     {"name":"neck","rotateFrame":[{"duration":10,"rotate":-30}]},
     {"name":"head","rotateFrame":[{"duration":10,"rotate":-30}]},
     {"name":"arm","rotateFrame":[{"duration":10,"rotate":-30}]},
     {"name":"hand","rotateFrame":[{"duration":10,"rotate":-30}]},
     {"name":"leg","rotateFrame":[{"duration":10,"rotate":-30}]}]}]}]})";

using Bones = std::set<std::string>;

TEST(DragonBonesBlend, ABoneMaskTakesTheBonesBelowTheNamedOneUnlessNotRecursive)
{
    const struct {
        const char* what;
        void (*mask)(AnimationState*);
        Bones attack;  // the bones the masked "attack" takes; the others walk
    } cases[] = {
        {"recursive by default", [](AnimationState* s) { s->addBoneMask("chest"); },
         {"chest", "neck", "head", "arm", "hand"}},
        {"not recursive", [](AnimationState* s) { s->addBoneMask("chest", false); }, {"chest"}},
        {"a branch removed",
         [](AnimationState* s) {
             s->addBoneMask("chest");
             s->removeBoneMask("arm");
         },
         {"chest", "neck", "head"}},
        {"one bone removed alone",
         [](AnimationState* s) {
             s->addBoneMask("chest");
             s->removeBoneMask("arm", false);
         },
         {"chest", "neck", "head", "hand"}},
        {"two branches",
         [](AnimationState* s) {
             s->addBoneMask("neck");
             s->addBoneMask("leg", true);
         },
         {"neck", "head", "leg"}},
        // No mask is every bone: a branch removed from it leaves the rest.
        {"a branch removed from no mask", [](AnimationState* s) { s->removeBoneMask("chest"); },
         {"root", "pelvis", "leg"}},
    };
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kMech, "mech"), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Armature* armature = factory.buildArmature("mech", "mech");
        ASSERT_NE(armature, nullptr);
        Animation* animation = armature->getAnimation();
        animation->play("walk");
        AnimationState* attack = animation->fadeIn("attack", 0.4f, 1, 1, "upper");
        ASSERT_NE(attack, nullptr);
        c.mask(attack);
        for (const Bone* bone : armature->getBones())
            EXPECT_EQ(attack->containsBoneMask(bone->name), c.attack.count(bone->name) != 0)
                << c.what << ": " << bone->name;
        // Over the fade the masked bones go from the walk's turn to the
        // attack's; the others keep walking.
        for (int step = 1; step <= 5; ++step) {
            animation->advanceTime(0.1f);
            const float faded = std::min(1.0f, 0.25f * step);
            for (const Bone* bone : armature->getBones()) {
                const float expected = c.attack.count(bone->name) ? faded * -30.0f + (1.0f - faded) * 10.0f : 10.0f;
                EXPECT_NEAR(bone->animationPose.rotation, expected, 1e-3f)
                    << c.what << ": " << bone->name << " at step " << step;
            }
        }
        armature->dispose();
    }
}

TEST(DragonBonesBlend, AMaskFollowsBonesThatJoinTheArmature)
{
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kMech, "mech"), nullptr);
    Armature* armature = factory.buildArmature("mech", "mech");
    Animation* animation = armature->getAnimation();
    AnimationState* attack = animation->play("attack");
    attack->addBoneMask("leg");
    animation->advanceTime(0.1f);
    EXPECT_NEAR(armature->getBone("leg")->animationPose.rotation, -30.0f, 1e-3f);
    EXPECT_NEAR(armature->getBone("chest")->animationPose.rotation, 0.0f, 1e-3f);
    // A bone taken out and put back stands elsewhere in the list: the mask
    // still names the same bones.
    Bone* chest = armature->getBone("chest");
    armature->removeBone(chest);
    armature->addBone(chest, "pelvis");
    animation->advanceTime(0.1f);
    EXPECT_NEAR(armature->getBone("leg")->animationPose.rotation, -30.0f, 1e-3f);
    EXPECT_NEAR(armature->getBone("chest")->animationPose.rotation, 0.0f, 1e-3f);
    armature->dispose();
}

TEST(DragonBonesBlend, AStepBackPlaysForwardByItsSize)
{
    const struct {
        const char* what;
        void (*step)(Armature*, WorldClock*, float);
    } entries[] = {
        {"the animation", [](Armature* a, WorldClock*, float t) { a->getAnimation()->advanceTime(t); }},
        {"the armature", [](Armature* a, WorldClock*, float t) { a->advanceTime(t); }},
        {"a clock", [](Armature*, WorldClock* clock, float t) { clock->advanceTime(t); }},
        {"the state",
         [](Armature* a, WorldClock*, float t) {
             a->getAnimation()->getState("walk")->advanceTime(t, 0.0f);
             a->getAnimation()->advanceTime(0.0f);
         }},
    };
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kMech, "mech"), nullptr);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.what);
        Armature* armature = factory.buildArmature("mech", "mech");
        ASSERT_NE(armature, nullptr);
        WorldClock clock;
        armature->setClock(&clock);
        AnimationState* walk = armature->getAnimation()->play("walk");
        e.step(armature, &clock, -0.25f);
        EXPECT_NEAR(walk->getCurrentTime(), 0.25f, 1e-5f) << e.what;
        EXPECT_NEAR(armature->getBone("leg")->animationPose.rotation, 10.0f, 1e-3f) << e.what;
        armature->dispose();
    }
}

// A loading bar: three dots on one bone. "idle" (1 s, looping) pulses the
// dots' alpha from 1 down to 0.5 at its half and back; "hide" holds them at
// alpha 0; "tint" (on a layer of its own) holds the first dot at red 50%.
const char* const kLoading = R"({"frameRate":10,"name":"progress","version":"5.5","compatibleVersion":"5.5",
 "armature":[{"type":"Armature","frameRate":10,"name":"loading",
  "bone":[{"name":"root"}],
  "slot":[{"name":"dot0","parent":"root"},{"name":"dot1","parent":"root"},{"name":"dot2","parent":"root"}],
  "skin":[{"slot":[{"name":"dot0","display":[{"name":"dot"}]},{"name":"dot1","display":[{"name":"dot"}]},
                   {"name":"dot2","display":[{"name":"dot"}]}]}],
  "animation":[
   {"duration":10,"playTimes":0,"name":"idle","slot":[
     {"name":"dot0","colorFrame":[{"duration":5,"tweenEasing":0},{"duration":5,"tweenEasing":0,"value":{"aM":50}},{"duration":0}]},
     {"name":"dot1","colorFrame":[{"duration":5,"tweenEasing":0},{"duration":5,"tweenEasing":0,"value":{"aM":50}},{"duration":0}]},
     {"name":"dot2","colorFrame":[{"duration":5,"tweenEasing":0},{"duration":5,"tweenEasing":0,"value":{"aM":50}},{"duration":0}]}]},
   {"duration":5,"name":"hide","slot":[
     {"name":"dot0","colorFrame":[{"duration":5,"value":{"aM":0}}]},
     {"name":"dot1","colorFrame":[{"duration":5,"value":{"aM":0}}]},
     {"name":"dot2","colorFrame":[{"duration":5,"value":{"aM":0}}]}]},
   {"duration":10,"playTimes":0,"name":"tint","slot":[
     {"name":"dot0","colorFrame":[{"duration":10,"value":{"rM":50}}]}]}]}]})";

TEST(DragonBonesBlend, SlotColoursFollowTheFade)
{
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kLoading, "progress"), nullptr);
    Armature* armature = factory.buildArmature("loading", "progress");
    ASSERT_NE(armature, nullptr);
    Animation* animation = armature->getAnimation();
    animation->play("idle");
    animation->advanceTime(0.25f);
    for (const Slot* dot : armature->getSlots())
        EXPECT_NEAR(dot->getColor().alphaMultiplier, 0.75f, 1e-4f) << dot->getName();
    // "hide" fades in over half a second while "idle" fades out, paused at
    // 0.75. Each step the alpha goes toward idle's 0.75 by idle's fade
    // weight to the fourth power, then toward hide's 0 by hide's: the old
    // alpha holds for the first 40% of the fade.
    animation->fadeIn("hide", 0.5f, 0);
    const float alphas[] = {0.7488f, 0.72978f, 0.63565f, 0.3754f, 0.0f, 0.0f};
    for (int step = 1; step <= 6; ++step) {
        animation->advanceTime(0.1f);
        for (const Slot* dot : armature->getSlots())
            EXPECT_NEAR(dot->getColor().alphaMultiplier, alphas[step - 1], 1e-4f)
                << dot->getName() << " at step " << step;
    }

    // A layer above moves the colours it keys from what the layers below
    // give by its fade weight to the fourth power; a slot it does not key is
    // wholly theirs.
    animation->play("idle");
    AnimationState* tint = animation->fadeIn("tint", 0.4f, 0, 1, "up");
    ASSERT_NE(tint, nullptr);
    animation->advanceTime(0.1f);  // idle at 0.1: alpha 0.9; tint a quarter in
    const ColorTransform& first = armature->getSlot("dot0")->getColor();
    EXPECT_NEAR(first.redMultiplier, 1.0f - 0.5f / 256.0f, 1e-5f);
    EXPECT_NEAR(first.alphaMultiplier, 0.9f + 0.1f / 256.0f, 1e-5f);
    EXPECT_NEAR(armature->getSlot("dot1")->getColor().alphaMultiplier, 0.9f, 1e-4f);
    EXPECT_NEAR(armature->getSlot("dot1")->getColor().redMultiplier, 1.0f, 1e-4f);
    armature->dispose();
}

// "walk" (layer 0) posts "step" at its start and half-way; "aim" (layer 1)
// posts "shoot" at its start and half-way; both last a second and loop.
const char* const kTwoLayers = R"({"frameRate":10,"name":"soldier","version":"5.5","compatibleVersion":"5.5",
 "armature":[{"type":"Armature","frameRate":10,"name":"soldier","bone":[{"name":"root"}],
  "animation":[
   {"duration":10,"playTimes":0,"name":"walk","frame":[{"duration":5,"events":[{"name":"step"}]},{"duration":5,"events":[{"name":"step"}]}]},
   {"duration":10,"playTimes":0,"name":"aim","frame":[{"duration":5,"events":[{"name":"shoot"}]},{"duration":5,"events":[{"name":"shoot"}]}]}]}]})";

TEST(DragonBonesBlend, EventsOfOneStepComeHighestLayerFirst)
{
    DragonBones::instance()->advanceTime(0.0f);
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kTwoLayers, "soldier"), nullptr);
    cc::RefPtr<CCArmatureDisplay> display(factory.buildArmatureDisplay("soldier", "soldier"));
    ASSERT_NE(display, nullptr);
    std::vector<std::string> log;
    for (const char* type : {EventObject::START, EventObject::LOOP_COMPLETE, EventObject::FRAME_EVENT})
        display->addDBEventListener(type, [&log](EventObject* event) {
            log.push_back(event->type + (event->name.empty() ? "" : ":" + event->name) + "@" + event->animationName);
        });
    auto step = [&log](float time) {
        log.clear();
        advanceDragonBonesClock(time);
        return log;
    };
    using Lines = std::vector<std::string>;
    // The lower layer's state is made first.
    Animation* animation = display->getAnimation();
    animation->fadeIn("walk", 0.0f, 0, 0);
    animation->fadeIn("aim", 0.0f, 0, 1);
    EXPECT_EQ(step(0.1f), (Lines{"start@aim", "frameEvent:shoot@aim", "start@walk", "frameEvent:step@walk"}));
    EXPECT_EQ(step(0.5f), (Lines{"frameEvent:shoot@aim", "frameEvent:step@walk"}));
    EXPECT_EQ(step(0.5f), (Lines{"loopComplete@aim", "frameEvent:shoot@aim", "loopComplete@walk",
                                 "frameEvent:step@walk"}));
    // A state made later on a layer above them comes first.
    animation->fadeIn("walk", 0.0f, 0, 2, "top");
    EXPECT_EQ(step(0.45f), (Lines{"start@walk", "frameEvent:step@walk", "frameEvent:shoot@aim", "frameEvent:step@walk"}));
    display->dispose();
}

}  // namespace
