// Armatures built from the fixture armature file: the bone tree with its
// parents and displays, movements played over frames with their events,
// display changes from key frames, the data classes, and refused files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "2d/Director.h"
#include "base/Scheduler.h"
#include "studio/ArmatureTypes.h"

namespace {

using namespace ccs;

// Each test loads one armature file into a new data manager, builds armatures from that data by
// name, and checks them through bones, displays and animations. Time moves only when a test steps
// an armature by frames, so positions, events and display changes fall on known frames. A large
// part is about lifetimes: objects that point at each other without owning are freed in different
// orders, and the survivor must read null. Objects from create() sit in the autorelease pool, so
// those tests retain what must survive, clear the pool, and then look at the remaining pointers.
const char* const kHero = "armatures/hero.json";

class Armatures : public ::testing::Test {
protected:
    // The manager is a singleton, so data added by an earlier test would still be there. It is
    // destroyed before the load as well as in TearDown, because code outside this fixture may have
    // created it. The assertion stops a test early when the fixture file does not load, instead of
    // letting it fail later on a null armature.
    void SetUp() override
    {
        ArmatureDataManager::destroyInstance();
        manager = ArmatureDataManager::getInstance();
        manager->addArmatureFileInfo(kHero);
        ASSERT_TRUE(manager->isFileLoaded(kHero));
    }
    void TearDown() override { ArmatureDataManager::destroyInstance(); }

    // Steps the armature by whole frames of movement time.
    static void frames(Armature* armature, float count)
    {
        // update() takes seconds, so a frame count is divided by the frame rate. Several frames
        // given at once arrive as a single step, which is how the tests make playback jump over
        // key frames.
        armature->update(count / ArmatureAnimation::kFrameRate);
    }

    // Not owned: this is the singleton, and a test that destroys the instance must fetch it again.
    ArmatureDataManager* manager = nullptr;
};

TEST_F(Armatures, BonesFollowTheirParentsWhateverTheFileOrder)
{
    Armature* hero = Armature::create("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getBoneDic().size(), 3u);
    Bone* body = hero->getBone("body");
    Bone* arm = hero->getBone("arm");
    Bone* hand = hero->getBone("hand");
    ASSERT_TRUE(body && arm && hand);
    EXPECT_EQ(body->getParentBone(), nullptr);
    EXPECT_EQ(arm->getParentBone(), body);
    EXPECT_EQ(hand->getParentBone(), arm);
    EXPECT_EQ(body->getArmature(), hero);
    EXPECT_EQ(body->getPosition(), cc::Vec2(10, 20));
    // The chain of parents places the hand in armature space.
    const cc::Mat4 toArmature = hand->getNodeToArmatureTransform();
    // Elements 12 and 13 of the matrix are the x and y translation. The body stands at (10, 20),
    // so the arm and hand together add 7 to x and nothing to y.
    EXPECT_FLOAT_EQ(toArmature.m[12], 17.0f);
    EXPECT_FLOAT_EQ(toArmature.m[13], 20.0f);
}

// Showing a display makes it a child of the bone, and switching to another takes it out again
// while the list still holds it. That is why the first skin can be asked for its parent after the
// change. Index -1 is the one value outside the list that has an effect: it shows nothing, whereas
// 5 leaves the index at 1.
TEST_F(Armatures, DisplaysAreBuiltAndTheFirstShown)
{
    Armature* hero = Armature::create("hero");
    Bone* body = hero->getBone("body");
    DisplayManager* displays = body->getDisplayManager();
    EXPECT_EQ(displays->getDecorativeDisplayList().size(), 2);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(body->getDisplayRenderNodeType(), kDisplaySprite);
    auto* skin = dynamic_cast<Skin*>(body->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getDisplayName(), "body.png");
    EXPECT_EQ(skin->getBone(), body);
    EXPECT_EQ(skin->getPosition(), cc::Vec2(1, 2));
    EXPECT_EQ(skin->getParent(), body);

    body->changeDisplayWithName("body_hit.png", false);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 1);
    EXPECT_EQ(skin->getParent(), nullptr);
    body->changeDisplayWithIndex(5, false);
    EXPECT_EQ(displays->getCurrentDisplayIndex(), 1) << "an index outside the list is ignored";
    body->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(body->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(body->getDisplayRenderNodeType(), kDisplayNone);

    Bone* hand = hero->getBone("hand");
    EXPECT_EQ(hand->getDisplayRenderNodeType(), kDisplayArmature);
    // A display can be a whole armature. The bone then gives it out as its child armature, and
    // that armature names the bone as its parent bone.
    Armature* weapon = hand->getChildArmature();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->getName(), "weapon");
    EXPECT_EQ(weapon->getParentBone(), hand);
    EXPECT_NE(weapon->getBone("blade"), nullptr);
}

// The index must go on naming the same display when an entry before it goes: with entry 1 shown,
// removing entry 0 moves the index to 0 and "body_hit.png" stays on show. Removing entry 7 and
// adding a null node both leave the list at one entry.
TEST_F(Armatures, RemovingAndAddingDisplaysKeepsTheCurrentIndexRight)
{
    Bone* body = Armature::create("hero")->getBone("body");
    body->changeDisplayWithIndex(1, false);
    body->removeDisplay(0);
    EXPECT_EQ(body->getDisplayManager()->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(dynamic_cast<Skin*>(body->getDisplayRenderNode())->getDisplayName(), "body_hit.png");
    body->removeDisplay(7);
    // The cast gives the null argument a node type, so that the call picks the overload taking a
    // node.
    body->addDisplay(static_cast<cc::Node*>(nullptr), 0);
    EXPECT_EQ(body->getDisplayManager()->getDecorativeDisplayList().size(), 1);
    Skin* replacement = Skin::create();
    replacement->setDisplayName("other");
    body->addDisplay(replacement, 0);
    EXPECT_EQ(body->getDisplayRenderNode(), replacement) << "replacing the shown entry shows the new one";
}

// The body starts at x 10 and reaches 20 at frame 5, which is 2 per frame. Seven more frames make
// 12; a round has ten, so playback stands at frame 2 of the next round and x is 10 + 2 * 2 = 14.
TEST_F(Armatures, AMovementMovesItsBonesBetweenKeyFramesAndLoops)
{
    Armature* hero = Armature::create("hero");
    std::vector<std::tuple<int, std::string>> movements;
    std::vector<std::tuple<std::string, std::string, int, int>> events;
    hero->getAnimation()->setMovementEventCallFunc(
        [&](Armature* armature, MovementEventType type, const std::string& id) {
            EXPECT_EQ(armature, hero);
            movements.emplace_back(type, id);
        });
    // The origin is the frame the event is set on and the current one is where playback stands
    // when it is raised. The "step" event of frame 0 comes first with current frame 0, and again
    // with 2, because the second update jumps from frame 5 past the end of the round.
    hero->getAnimation()->setFrameEventCallFunc([&](Bone* bone, const std::string& name, int origin, int current) {
        events.emplace_back(bone->getName(), name, origin, current);
    });
    hero->getAnimation()->play("walk");
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "walk");
    Bone* body = hero->getBone("body");
    frames(hero, 5);
    EXPECT_FLOAT_EQ(body->getPositionX(), 20.0f);
    EXPECT_FLOAT_EQ(body->getScaleX(), 1.5f);
    frames(hero, 7);
    EXPECT_FLOAT_EQ(body->getPositionX(), 14.0f) << "frame 2 of the second round";
    using M = std::tuple<int, std::string>;
    EXPECT_EQ(movements, (std::vector<M>{{kMovementStart, "walk"}, {kMovementLoopComplete, "walk"}}));
    using E = std::tuple<std::string, std::string, int, int>;
    EXPECT_EQ(events, (std::vector<E>{{"body", "step", 0, 0}, {"body", "step", 0, 2}}));
}

// The arm has key frames at 0, 2 and 4. A display change takes effect when its key frame is
// reached and is not blended: index 0 still shows at frame 1, and index 1 at frame 3.
TEST_F(Armatures, AMovementThatDoesNotLoopCompletesAndChangesDisplays)
{
    Armature* hero = Armature::create("hero");
    std::vector<int> movements;
    std::vector<std::tuple<std::string, int, int>> events;
    hero->getAnimation()->setMovementEventCallFunc(
        [&](Armature*, MovementEventType type, const std::string&) { movements.push_back(type); });
    hero->getAnimation()->setFrameEventCallFunc(
        [&](Bone*, const std::string& name, int origin, int current) { events.emplace_back(name, origin, current); });
    hero->getAnimation()->play("wave");
    Bone* arm = hero->getBone("arm");
    frames(hero, 1);
    EXPECT_FLOAT_EQ(arm->getRotationSkewX(), 45.0f);
    EXPECT_EQ(arm->getDisplayManager()->getCurrentDisplayIndex(), 0);
    frames(hero, 2);
    EXPECT_EQ(arm->getDisplayManager()->getCurrentDisplayIndex(), 1);
    // Frame 3 lies midway between the keys at 2 and 4, so the opacity is 128 + 127 / 2 = 191.5,
    // which comes out as 192.
    EXPECT_EQ(arm->getOpacity(), 192) << "halfway from 128 back to 255";
    frames(hero, 5);
    EXPECT_FLOAT_EQ(arm->getRotationSkewX(), 0.0f);
    EXPECT_TRUE(hero->getAnimation()->isComplete());
    EXPECT_EQ(movements, (std::vector<int>{kMovementStart, kMovementComplete}));
    // The event belongs to frame 2, but the updates land on frames 1 and 3. It must be raised once
    // for the frame that was stepped over, with 2 as origin and 3 as current frame.
    EXPECT_EQ(events, (std::vector<std::tuple<std::string, int, int>>{{"peak", 2, 3}}));
    frames(hero, 5);
    EXPECT_EQ(movements.size(), 2u) << "a complete movement raises nothing more";
}

// Neither an unknown name nor an index past the end starts anything, and within a list such an
// entry is passed over without ending the list.
TEST_F(Armatures, MovementListsPlayInTurnAndUnknownMovementsAreIgnored)
{
    Armature* hero = Armature::create("hero");
    std::vector<std::string> started;
    hero->getAnimation()->setMovementEventCallFunc([&](Armature*, MovementEventType type, const std::string& id) {
        if (type == kMovementStart)
            started.push_back(id);
    });
    hero->getAnimation()->play("fly");
    EXPECT_FALSE(hero->getAnimation()->isPlaying());
    hero->getAnimation()->playWithIndex(9);
    // Index 1 is "wave" and index 0 is "walk", with 9 standing for no movement between them. The
    // last argument turns looping off, so "walk", which repeats when played by its name, ends here
    // after its ten frames and leaves the animation stopped.
    hero->getAnimation()->playWithIndexes({1, 9, 0}, -1, false);
    // Five frames carry "wave" past its last key at frame 4. The steps of eleven frames are each
    // longer than a round of "walk".
    frames(hero, 5);
    frames(hero, 11);
    frames(hero, 11);
    EXPECT_EQ(started, (std::vector<std::string>{"wave", "walk"}));
    EXPECT_FALSE(hero->getAnimation()->isPlaying());
}

// The callback gives back the reference taken by retain(), so the test has no release of its own
// at the end. This balances only because completion is reported once; a second report would
// release a reference the test does not hold. The two calls are the start and the completion.
TEST_F(Armatures, ACallbackMayDropTheArmatureItIsCalledFor)
{
    Armature* hero = Armature::create("hero");
    hero->retain();
    int calls = 0;
    hero->getAnimation()->setMovementEventCallFunc([&](Armature* armature, MovementEventType type, const std::string&) {
        ++calls;
        if (type == kMovementComplete)
            armature->release();
    });
    hero->getAnimation()->play("wave");
    frames(hero, 10);
    EXPECT_EQ(calls, 2);
}

// A skin and two animations are retained, as a script holding them would do, and the armature is
// then let go. What they return for their bone or armature must be null by then, not a pointer to
// freed memory.
TEST_F(Armatures, PartsKeptByScriptsOutliveTheirArmatureSafely)
{
    Armature* hero = Armature::create("hero");
    hero->retain();
    auto* skin = dynamic_cast<Skin*>(hero->getBone("body")->getDisplayRenderNode());
    ArmatureAnimation* first = hero->getAnimation();
    skin->retain();
    first->retain();
    // Replacing the animation cuts the first one loose while the armature still lives. The second
    // is cut loose later by the armature's end, so both ways of losing the link are covered.
    hero->setAnimation(ArmatureAnimation::create(hero));
    EXPECT_EQ(first->getArmature(), nullptr) << "a replaced animation forgets the armature";
    ArmatureAnimation* second = hero->getAnimation();
    second->retain();
    hero->release();
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the armature and its bones go
    EXPECT_EQ(skin->getBone(), nullptr);
    EXPECT_EQ(second->getArmature(), nullptr);
    // Playing and stepping an animation that has lost its armature must simply do nothing harmful.
    // There is no value to check, so getting past these two calls is the test.
    second->play("walk");
    second->update(0.1f);
    skin->release();
    first->release();
    second->release();
}

// These objects point at the armature but are not in its bone list and are not its current
// animation, so walking through its own parts would not reach them. The armature has to know of
// each link made to it in order to clear it when it goes.
TEST_F(Armatures, LinksOutsideTheBoneListForgetTheArmatureWhenItGoes)
{
    Armature* hero = Armature::create("hero");
    Armature* other = Armature::create();
    other->retain();
    ArmatureAnimation* loose = ArmatureAnimation::create(nullptr);
    Bone* stray = Bone::create("stray");
    Bone* moved = Bone::create("moved");
    // The three links and the second armature are retained and outlive the clearing of the pool.
    // The first armature is not, so the pool held its last reference.
    for (cc::Ref* kept : std::vector<cc::Ref*>{loose, stray, moved})
        kept->retain();
    loose->init(hero);
    stray->setArmature(hero);
    moved->setArmature(hero);
    // The second call must also undo the link to the first armature. Otherwise the end of that one
    // would clear a pointer that now belongs to the other.
    moved->setArmature(other);
    // A link that goes first must not be touched by the armature later.
    ArmatureAnimation::create(hero);
    Bone::create("short")->setArmature(hero);
    ASSERT_EQ(loose->getArmature(), hero);
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(loose->getArmature(), nullptr);
    EXPECT_EQ(stray->getArmature(), nullptr);
    EXPECT_EQ(moved->getArmature(), other) << "a link moved to another armature stays there";
    // This is the last reference to the second armature, so the moved bone now loses its link too,
    // which shows that the move registered it there.
    other->release();
    EXPECT_EQ(moved->getArmature(), nullptr);
    for (cc::Ref* kept : std::vector<cc::Ref*>{loose, stray, moved})
        kept->release();
}

// The batch node owns the armature as a child, and the armature points back at the batch node. If
// that pointer also held a reference, the two would keep each other alive and the flag would stay
// false after the pool is cleared.
TEST_F(Armatures, AnArmatureInsideItsBatchNodeIsFreedWithIt)
{
    struct WatchedBatchNode : BatchNode {
        bool* freed = nullptr;
        // The flag lives in the test, not in the node, because the node cannot be asked anything
        // once it is gone.
        ~WatchedBatchNode() override { *freed = true; }
    };
    bool batchFreed = false;
    // Made with new, since create() would not give the derived type. init() and autorelease() are
    // therefore called by hand, and the pool takes over the only reference.
    auto* batch = new WatchedBatchNode;
    batch->freed = &batchFreed;
    ASSERT_TRUE(batch->init());
    batch->autorelease();
    Armature* hero = Armature::create("hero");
    Armature* outside = Armature::create();
    ArmatureAnimation* probe = hero->getAnimation(); // reads null once the armature is freed
    outside->retain();
    probe->retain();
    batch->addChild(hero);
    hero->setBatchNode(batch);
    // This armature is not a child of the batch node and is retained, so it outlives the node. Its
    // pointer must be cleared by the node's end.
    outside->setBatchNode(batch);
    EXPECT_EQ(hero->getBatchNode(), batch);
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(batchFreed);
    EXPECT_EQ(probe->getArmature(), nullptr);
    EXPECT_EQ(outside->getBatchNode(), nullptr) << "a freed batch node leaves no pointer behind";
    probe->release();
    outside->release();
}

// The objects that point at a bone without being kept by it: an armature's
// parent bone, a skin's bone, a tween's or display manager's bone.
TEST_F(Armatures, AnArmatureForgetsAParentBoneFreedBeforeIt)
{
    // The three calls that can set a parent bone. Each has to record the link on the bone, or the
    // armature would keep a dangling pointer in that case alone.
    const std::vector<std::pair<const char*, std::function<Armature*(Bone*)>>> ways = {
        {"create", [](Bone* bone) { return Armature::create("weapon", bone); }},
        {"init",
         [](Bone* bone) {
             Armature* armature = Armature::create();
             armature->init("weapon", bone);
             return armature;
         }},
        {"setParentBone",
         [](Bone* bone) {
             Armature* armature = Armature::create("weapon");
             armature->setParentBone(bone);
             return armature;
         }},
    };
    for (const auto& [way, link] : ways) {
        Bone* bone = Bone::create("holder");
        bone->retain();
        Armature* armature = link(bone);
        armature->retain();
        link(bone); // an armature that goes first is not touched by the bone later
        // Clearing the pool frees the second armature made by link(), while the bone and the first
        // armature live on through their own references. The release of the bone below is then its
        // last.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(armature->getParentBone(), bone) << way << ": while both live";
        bone->release();
        EXPECT_EQ(armature->getParentBone(), nullptr) << way;
        armature->release();
    }
}

// A bone that lets go of a child armature may clear the armature's parent bone only if that still
// names this bone. The rule is tried twice: when the first bone is given a null child, and when
// the third bone is freed.
TEST_F(Armatures, AChildArmatureMovedToAnotherBoneKeepsIt)
{
    Bone* first = Bone::create("first");
    Bone* second = Bone::create("second");
    Bone* third = Bone::create("third");
    Armature* weapon = Armature::create("weapon");
    // Only the second bone and the armature are kept. The first and third bones have nothing but
    // the pool, so both are freed when it is cleared.
    for (cc::Ref* kept : std::vector<cc::Ref*>{second, weapon})
        kept->retain();
    first->setChildArmature(weapon);
    EXPECT_EQ(weapon->getParentBone(), first);
    weapon->setParentBone(second);
    first->setChildArmature(nullptr);
    EXPECT_EQ(weapon->getParentBone(), second) << "given up by a bone that no longer holds the link";
    third->setChildArmature(weapon);
    weapon->setParentBone(second);
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the third bone goes
    EXPECT_EQ(weapon->getParentBone(), second) << "freed with a bone that no longer holds the link";
    second->release();
    EXPECT_EQ(weapon->getParentBone(), nullptr);
    weapon->release();
}

// A skin can be linked to a bone by setBone() alone or by way of the display list, and leaving the
// list must not lose the bone's record of it. A skin moved to another bone has to be struck from
// the first one's record.
TEST_F(Armatures, ASkinForgetsABoneFreedBeforeIt)
{
    Bone* bone = Bone::create("holder");
    Bone* other = Bone::create("other");
    Skin* loose = Skin::create();  // never in the bone's display list
    Skin* removed = Skin::create(); // in the list, then taken out
    Skin* moved = Skin::create();   // set to the bone, then to another
    for (cc::Ref* kept : std::vector<cc::Ref*>{bone, other, loose, removed, moved})
        kept->retain();
    loose->setBone(bone);
    // Index -1 appends, so in the empty list the skin becomes entry 0, which the next calls show
    // and remove.
    bone->addDisplay(removed, -1);
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(removed->getBone(), bone);
    bone->removeDisplay(0);
    moved->setBone(bone);
    moved->setBone(other);
    Skin::create()->setBone(bone); // a skin that goes first is not touched by the bone later
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(loose->getBone(), bone) << "while both live";
    // The pool's reference is already gone, so this frees the bone while the skins and the other
    // bone are still held.
    bone->release();
    EXPECT_EQ(loose->getBone(), nullptr);
    EXPECT_EQ(removed->getBone(), nullptr);
    EXPECT_EQ(moved->getBone(), other);
    for (cc::Ref* kept : std::vector<cc::Ref*>{other, loose, removed, moved})
        kept->release();
}

// Two tweens and a display manager point at a loose bone that holds none of them. The tween taken
// from the body still runs with the body's track, but its events now name the loose bone.
TEST_F(Armatures, TweensAndDisplayManagersForgetABoneFreedBeforeThem)
{
    Armature* hero = Armature::create("hero");
    Bone* loose = Bone::create("loose");
    Tween* tween = Tween::create(loose);
    DisplayManager* displays = DisplayManager::create(loose);
    Tween* owned = hero->getBone("body")->getTween(); // kept by its own bone, pointed at another
    owned->init(loose);
    for (cc::Ref* kept : std::vector<cc::Ref*>{hero, tween, displays})
        kept->retain();
    Tween::create(loose);
    DisplayManager::create(loose);

    ArmatureAnimation* animation = hero->getAnimation();
    MovementBoneData* track = manager->getAnimationData("hero")->getMovement("walk")->getMovementBoneData("body");
    std::vector<std::string> events;
    animation->setFrameEventCallFunc(
        [&](Bone* bone, const std::string& name, int, int) { events.push_back(bone->getName() + ":" + name); });
    tween->setAnimation(animation);
    // Reaches the loose bone by both tweens: one is handed the track directly, the other is driven
    // by the armature's "walk". Each raises the "step" event of frame 0, which makes two events
    // while the bone lives and none after it is freed.
    const auto play = [&] {
        tween->play(track, 0, 0, 0, 0);
        animation->play("walk");
        frames(hero, 2);
    };
    play();
    EXPECT_EQ(events, (std::vector<std::string>{"loose:step", "loose:step"})) << "while the bone lives";
    events.clear();
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the loose bone goes
    play();
    EXPECT_TRUE(events.empty()) << "no event names a freed bone";

    Skin* skin = Skin::create();
    // A display manager without a bone still keeps its list and its current display. The skin just
    // gets neither a bone nor a parent node.
    displays->addDisplay(skin, 0);
    displays->changeDisplayWithIndex(0, false);
    EXPECT_EQ(displays->getDisplayRenderNode(), skin);
    EXPECT_EQ(skin->getBone(), nullptr);
    EXPECT_EQ(skin->getParent(), nullptr) << "shown under no bone";
    for (cc::Ref* kept : std::vector<cc::Ref*>{hero, tween, displays})
        kept->release();
}

// Displays may name armatures that lead back to the one being built, and building those would
// never end. A name already under construction further out is left empty, so "left" shows "right",
// and that "right" shows nothing.
TEST_F(Armatures, AnArmatureShownInsideItselfIsLeftOutThere)
{
    // Each armature has one bone showing the named armature.
    const auto add = [&](const std::string& name, const std::string& shown) {
        auto* display = ArmatureDisplayData::create();
        display->displayName = shown;
        auto* bone = BoneData::create();
        bone->name = "inner";
        bone->addDisplayData(display);
        auto* data = ArmatureData::create();
        data->name = name;
        data->addBoneData(bone);
        manager->addArmatureData(name, data);
    };
    const auto shown = [](Armature* armature) {
        return dynamic_cast<Armature*>(armature->getBone("inner")->getDisplayRenderNode());
    };
    // The data holds only names, which are looked up when an armature is built. "left" can
    // therefore be added before the "right" it refers to.
    add("self", "self");
    add("left", "right");
    add("right", "left");
    Armature* self = Armature::create("self");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(shown(self), nullptr);
    Armature* left = Armature::create("left");
    ASSERT_NE(left, nullptr);
    Armature* right = shown(left);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->getName(), "right");
    EXPECT_EQ(shown(right), nullptr);
    EXPECT_NE(shown(Armature::create("right")), nullptr) << "refused only inside itself";

    // A chain without loops is cut at the nesting limit.
    const int links = Armature::kMaxNesting + 10;
    for (int i = 0; i < links; ++i)
        add("chain" + std::to_string(i), "chain" + std::to_string(i + 1));
    int depth = 0;
    for (Armature* armature = Armature::create("chain0"); armature; armature = shown(armature))
        ++depth;
    EXPECT_EQ(depth, Armature::kMaxNesting);
}

// Bone names are unique and not empty within an armature, and the tree has no loops. The second
// "a" and the unnamed bone are refused, which leaves two bones. Making "a" a child of its own
// child, or of itself, changes nothing.
TEST_F(Armatures, BoneTreesRefuseLoopsAndSecondParents)
{
    Armature* armature = Armature::create();
    Bone* a = Bone::create("a");
    Bone* b = Bone::create("b");
    armature->addBone(a, "");
    armature->addBone(b, "a");
    armature->addBone(Bone::create("a"), "");
    armature->addBone(Bone::create(), "");
    EXPECT_EQ(armature->getBoneDic().size(), 2u);
    b->addChildBone(a);
    EXPECT_EQ(a->getParentBone(), nullptr);
    a->addChildBone(a);
    EXPECT_TRUE(a->getChildBones().size() == 1 && a->getChildBones()[0] == b);
    // An empty parent name makes the bone a root. It is then put back under "a", so that the
    // removal below has a child to take along.
    armature->changeBoneParent(b, "");
    EXPECT_EQ(b->getParentBone(), nullptr);
    armature->changeBoneParent(b, "a");
    armature->removeBone(a, true);
    EXPECT_TRUE(armature->getBoneDic().empty()) << "the child goes with its parent";
    EXPECT_EQ(b->getArmature(), nullptr);
}

// Indices run from 0 to one less than the size, and anything else gives null instead of reading
// past the list. The body has two displays, so 1 is the last good index and both 2 and -1 are
// refused.
TEST_F(Armatures, DataIndexGettersCheckTheirRange)
{
    BoneData* body = manager->getArmatureData("hero")->getBoneData("body");
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->getDisplayData(1), nullptr);
    EXPECT_EQ(body->getDisplayData(2), nullptr);
    EXPECT_EQ(body->getDisplayData(-1), nullptr);
    MovementBoneData* track = manager->getAnimationData("hero")->getMovement("wave")->getMovementBoneData("arm");
    ASSERT_NE(track, nullptr);
    std::vector<int> order;
    for (FrameData* frame : track->frameList)
        order.push_back(frame->frameID);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4})) << "frames sorted by index";
    EXPECT_EQ(track->getFrameData(3), nullptr);
    TextureData* texture = manager->getTextureData("body");
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.2f);
    ASSERT_NE(texture->getContourData(0), nullptr);
    EXPECT_EQ(texture->getContourData(0)->vertexList.size(), 3u);
    EXPECT_EQ(texture->getContourData(1), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero")->getMovementCount(), 2);
}

// Data is tied to the file it came from. "extra" was added by code and belongs to no file, so it
// stays when the file's armature, animation and texture data go.
TEST_F(Armatures, RemovingTheFileRemovesItsData)
{
    manager->addArmatureData("extra", ArmatureData::create());
    manager->removeArmatureFileInfo(kHero);
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager->getTextureData("body"), nullptr);
    EXPECT_NE(manager->getArmatureData("extra"), nullptr);
    EXPECT_EQ(Armature::create("hero"), nullptr);
}

// A refused file must leave nothing behind, even if part of it was read before the fault. The
// sizes are taken anew for each file, so a leftover is blamed on the file that caused it.
TEST_F(Armatures, HostileFilesAreRefusedWhole)
{
    const char* files[] = {"armatures/looping_parents.json", "armatures/missing_parent.json",
                           "armatures/wrong_type.json",      "armatures/unknown_display.json",
                           "armatures/twice_named.json",     "armatures/negative_frame.json",
                           "armatures/truncated.json",       "armatures/deep.json",
                           "armatures/absent.json"};
    for (const char* file : files) {
        const size_t armatures = manager->getArmatureDatas().size();
        const size_t animations = manager->getAnimationDatas().size();
        manager->addArmatureFileInfo(file);
        EXPECT_FALSE(manager->isFileLoaded(file)) << file;
        EXPECT_EQ(manager->getArmatureDatas().size(), armatures) << file;
        EXPECT_EQ(manager->getAnimationDatas().size(), animations) << file;
    }
}

// Receives the progress of an asynchronous load.
class LoadTarget : public cc::Ref {
public:
    // Called by way of a selector, not directly. The reports are kept in order, so a test can
    // check their number as well as their values.
    void onProgress(float progress) { reports.push_back(progress); }
    std::vector<float> reports;
};

// SetUp has already loaded the file, so a new manager is needed to see the data missing first. The
// load waits for the scheduler, and the manager holds a reference to the target until the report
// is made: the count goes from 1 to 2 and back to 1.
TEST_F(Armatures, AnAsynchronousLoadKeepsItsTargetUntilItReports)
{
    ArmatureDataManager::destroyInstance();
    manager = ArmatureDataManager::getInstance();
    auto* target = new LoadTarget;
    // The cast turns a pointer to a LoadTarget method into the general selector type. It is valid
    // only because the target passed along really is a LoadTarget.
    manager->addArmatureFileInfoAsync(kHero, target,
                                      static_cast<ArmatureDataManager::ProgressSelector>(&LoadTarget::onProgress));
    EXPECT_EQ(target->getReferenceCount(), 2u);
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr) << "nothing before the next frame";
    cc::Director::getInstance()->getScheduler()->update(0);
    EXPECT_NE(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(target->reports, std::vector<float>{1.0f});
    EXPECT_EQ(target->getReferenceCount(), 1u);
    target->release();
}

} // namespace
