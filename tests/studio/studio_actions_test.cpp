// The older studio actions: frames giving interval actions, an action file
// read by the manager and played on the node of its action tag.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "2d/Director.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Scheduler.h"
#include "studio/ActionFrames.h"

namespace {

using namespace ccs;

// The fixture gives a test its own tagged node under a holder in the running scene, and loads the
// action file against that holder. A test then fetches an action by file and name, plays it and
// steps the scheduler or places it at a time directly, and reads the outcome off the node. The
// manager is a singleton, so what SetUp loads has to be dropped again in TearDown.
class StudioActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* director = cc::Director::getInstance();
        // The director outlives a single test, so the scene is made only when none runs yet.
        // runWithScene just queues it; the zero-length loop makes it the running scene that the
        // holder is added to below.
        if (!director->getRunningScene()) {
            director->runWithScene(cc::Scene::create());
            director->mainLoop(0);
        }
        target = cc::Node::create();
        target->setTag(7);
        holder = cc::Node::create();
        holder->addChild(target);
        director->getRunningScene()->addChild(holder);
        // A failed ASSERT here skips the test body, while TearDown still runs.
        ASSERT_TRUE(ActionManagerEx::getInstance()->initWithFile("armatures/actions.json", holder));
    }
    void TearDown() override
    {
        // Dropping the manager first means its actions are gone before the nodes leave the scene,
        // and the next test loads into a new one.
        ActionManagerEx::destroyInstance();
        holder->removeFromParent();
    }
    static void step(float seconds, int times = 1)
    {
        // Updates the scheduler alone, so actions advance by exactly the seconds given,
        // independent of the wall clock and without drawing.
        for (int i = 0; i < times; ++i)
            cc::Director::getInstance()->getScheduler()->update(seconds);
    }

    cc::Node* holder = nullptr;
    cc::Node* target = nullptr;
};

TEST_F(StudioActions, AnActionFromTheFileMovesItsNodeOverTheFrames)
{
    ActionObject* slide = ActionManagerEx::getInstance()->getActionByName("actions.json", "slide");
    ASSERT_NE(slide, nullptr);
    EXPECT_FLOAT_EQ(slide->getTotalTime(), 1.0f);
    int done = 0;
    // The callback counts into a local by reference, so the action has to finish before this test
    // body returns.
    ActionManagerEx::getInstance()->playActionByName("actions.json", "slide", cc::CallFunc::create([&] { ++done; }));
    EXPECT_TRUE(slide->isPlaying());
    step(0); // the frame that starts the actions
    // Two quarters bring the action to 0.5 s of its 1 s: half of the way to (100, 50). Opacity is
    // a whole number, hence its tolerance of 1.
    step(0.25f, 2);
    EXPECT_NEAR(target->getPositionX(), 50.0f, 0.01f);
    EXPECT_NEAR(target->getPositionY(), 25.0f, 0.01f);
    EXPECT_NEAR(target->getOpacity(), 128, 1);
    EXPECT_NEAR(target->getRotation(), 0.0f, 0.01f) << "the rotation track waits for frame 5";
    // Three more quarters make 1.25 s, past the end, so the tracks must rest on their last values.
    step(0.25f, 3);
    EXPECT_NEAR(target->getPositionX(), 100.0f, 0.01f);
    EXPECT_NEAR(target->getRotation(), 90.0f, 0.01f);
    EXPECT_NEAR(target->getScaleY(), 3.0f, 0.01f);
    EXPECT_EQ(target->getColor(), cc::Color3B(10, 20, 30));
    step(0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(slide->isPlaying());
}

TEST_F(StudioActions, ALoopingActionStartsAgainAndStops)
{
    ActionObject* pulse = ActionManagerEx::getInstance()->playActionByName("actions.json", "pulse");
    ASSERT_NE(pulse, nullptr);
    step(0);
    // A round lasts 0.2 s: the scale peaks at 1.5 after 0.1 s and is back at 1 after 0.2 s.
    step(0.1f);
    EXPECT_NEAR(target->getScaleX(), 1.5f, 0.01f);
    step(0.1f);
    EXPECT_NEAR(target->getScaleX(), 1.0f, 0.01f) << "the round ends and the next starts from the first frame";
    // The first of these steps goes into starting the new round, as step(0) did for the first one;
    // the second reaches its peak.
    step(0.1f, 2);
    EXPECT_NEAR(target->getScaleX(), 1.5f, 0.01f);
    EXPECT_TRUE(pulse->isPlaying());
    ActionManagerEx::getInstance()->stopActionByName("actions.json", "pulse");
    EXPECT_FALSE(pulse->isPlaying());
    // A stopped action leaves the node as it was, neither reset to 1 nor run on to the end.
    step(0.1f);
    EXPECT_NEAR(target->getScaleX(), 1.5f, 0.01f);
}

TEST_F(StudioActions, UpdatingToATimePlacesTheNode)
{
    ActionObject* slide = ActionManagerEx::getInstance()->getActionByName("actions.json", "slide");
    // Nothing is played or stepped here. The move is at 100 * 0.75 = 75, while the turn to 90
    // begins only at 0.5 s and so is half done, at 45.
    slide->updateToFrameByTime(0.75f);
    EXPECT_NEAR(target->getPositionX(), 75.0f, 0.01f);
    EXPECT_NEAR(target->getRotation(), 45.0f, 0.01f);
}

// Each frame eases the way to it by its tween type: the move quadratic in,
// the turn quadratic out, the scale sine in and out.
TEST_F(StudioActions, FramesEaseByTheirTweenType)
{
    ActionObject* eased = ActionManagerEx::getInstance()->getActionByName("actions.json", "eased");
    ASSERT_NE(eased, nullptr);
    const float pi = 3.14159265f;
    // At 0.5 the sine easing gives 2, the same as a linear run, so only the outer times tell them
    // apart. At 0.25 the values are 6.25, 43.75 and about 1.29.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        eased->updateToFrameByTime(t);
        EXPECT_NEAR(target->getPositionX(), 100 * t * t, 0.01f) << "at " << t;
        EXPECT_NEAR(target->getRotation(), 100 * (1 - (1 - t) * (1 - t)), 0.01f) << "at " << t;
        EXPECT_NEAR(target->getScaleX(), 1 + 2 * 0.5f * (1 - std::cos(pi * t)), 0.01f) << "at " << t;
    }
    // Played over frames too, and reaching the last frame's values.
    ActionManagerEx::getInstance()->playActionByName("actions.json", "eased");
    step(0);
    // Half the time gives a quarter of the way, 100 * 0.5 * 0.5 = 25.
    step(0.25f, 2);
    EXPECT_NEAR(target->getPositionX(), 25.0f, 0.01f);
    step(0.25f, 3);
    EXPECT_NEAR(target->getPositionX(), 100.0f, 0.01f);
    EXPECT_NEAR(target->getRotation(), 100.0f, 0.01f);

    // Set by a script: an unknown type runs linearly.
    auto* move = new ActionMoveFrame;
    // Made with new, the frame is handed to the autorelease pool, so the test must not release it.
    move->autorelease();
    move->setPosition(cc::Vec2(100, 0));
    cc::Node* node = cc::Node::create();
    for (const auto& [type, expected] : std::vector<std::pair<int, float>>{{0, 50}, {4, 25}, {5, 75}, {999, 50}}) {
        move->setEasingType(type);
        cc::ActionInterval* action = move->getEasingAction(move->getAction(1));
        // The move starts from wherever the node is, so each pass needs it back at 0. Left at 50
        // by the linear pass, type 4 would give 62.5 and not 25.
        node->setPosition(0, 0);
        action->startWithTarget(node);
        // The action is driven by hand to half its time, without the scheduler.
        action->update(0.5f);
        EXPECT_NEAR(node->getPositionX(), expected, 0.01f) << "type " << type;
    }
}

TEST_F(StudioActions, FramesGiveTheActionOfTheirKind)
{
    auto* rotation = new ActionRotationFrame;
    rotation->autorelease();
    rotation->setRotation(30);
    auto* from = new ActionRotationFrame;
    from->autorelease();
    from->setRotation(10);
    auto* move = new ActionMoveFrame;
    move->autorelease();
    move->setPosition(cc::Vec2(4, 8));
    cc::Node* node = cc::Node::create();
    node->setRotation(100);
    // Given the frame before it, the rotation frame turns by 30 - 10 = 20 from the node's own 100,
    // so it ends at 120 and not at 30.
    cc::ActionInterval* turn = rotation->getAction(1, from);
    turn->startWithTarget(node);
    turn->update(1);
    EXPECT_NEAR(node->getRotation(), 120.0f, 0.01f) << "turns by the difference";
    // The move frame goes to its absolute position even when the frame before it is of another
    // kind.
    cc::ActionInterval* to = move->getAction(1, from);
    to->startWithTarget(node);
    to->update(1);
    EXPECT_EQ(node->getPosition(), cc::Vec2(4, 8));
    auto* plain = new ActionFrame;
    plain->autorelease();
    // The base frame has no action to give, so a caller must be ready for null.
    EXPECT_EQ(plain->getAction(1), nullptr);
}

TEST_F(StudioActions, UnknownFilesAndNamesGiveNothing)
{
    EXPECT_EQ(ActionManagerEx::getInstance()->playActionByName("actions.json", "absent"), nullptr);
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("other.json", "slide"), nullptr);
    EXPECT_FALSE(ActionManagerEx::getInstance()->initWithFile("armatures/truncated.json", holder));
    EXPECT_FALSE(ActionManagerEx::getInstance()->initWithFile("armatures/deep.json", holder));
    // SetUp loaded "slide", so the null below comes from the release and not from a name that was
    // absent all along.
    ActionManagerEx::getInstance()->releaseActions();
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("actions.json", "slide"), nullptr);
}

} // namespace
