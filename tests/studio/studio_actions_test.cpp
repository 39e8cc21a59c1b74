// The older studio actions: frames giving interval actions, an action file
// read by the manager and played on the node of its action tag.
#include <gtest/gtest.h>

#include "2d/Director.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Scheduler.h"
#include "studio/ActionFrames.h"

namespace {

using namespace ccs;

class StudioActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* director = cc::Director::getInstance();
        if (!director->getRunningScene()) {
            director->runWithScene(cc::Scene::create());
            director->mainLoop(0);
        }
        target = cc::Node::create();
        target->setTag(7);
        holder = cc::Node::create();
        holder->addChild(target);
        director->getRunningScene()->addChild(holder);
        ASSERT_TRUE(ActionManagerEx::getInstance()->initWithFile("armatures/actions.json", holder));
    }
    void TearDown() override
    {
        ActionManagerEx::destroyInstance();
        holder->removeFromParent();
    }
    static void step(float seconds, int times = 1)
    {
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
    ActionManagerEx::getInstance()->playActionByName("actions.json", "slide", cc::CallFunc::create([&] { ++done; }));
    EXPECT_TRUE(slide->isPlaying());
    step(0); // the frame that starts the actions
    step(0.25f, 2);
    EXPECT_NEAR(target->getPositionX(), 50.0f, 0.01f);
    EXPECT_NEAR(target->getPositionY(), 25.0f, 0.01f);
    EXPECT_NEAR(target->getOpacity(), 128, 1);
    EXPECT_NEAR(target->getRotation(), 0.0f, 0.01f) << "the rotation track waits for frame 5";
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
    step(0.1f);
    EXPECT_NEAR(target->getScaleX(), 1.5f, 0.01f);
    step(0.1f);
    EXPECT_NEAR(target->getScaleX(), 1.0f, 0.01f) << "the round ends and the next starts from the first frame";
    step(0.1f, 2);
    EXPECT_NEAR(target->getScaleX(), 1.5f, 0.01f);
    EXPECT_TRUE(pulse->isPlaying());
    ActionManagerEx::getInstance()->stopActionByName("actions.json", "pulse");
    EXPECT_FALSE(pulse->isPlaying());
    step(0.1f);
    EXPECT_NEAR(target->getScaleX(), 1.5f, 0.01f);
}

TEST_F(StudioActions, UpdatingToATimePlacesTheNode)
{
    ActionObject* slide = ActionManagerEx::getInstance()->getActionByName("actions.json", "slide");
    slide->updateToFrameByTime(0.75f);
    EXPECT_NEAR(target->getPositionX(), 75.0f, 0.01f);
    EXPECT_NEAR(target->getRotation(), 45.0f, 0.01f);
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
    cc::ActionInterval* turn = rotation->getAction(1, from);
    turn->startWithTarget(node);
    turn->update(1);
    EXPECT_NEAR(node->getRotation(), 120.0f, 0.01f) << "turns by the difference";
    cc::ActionInterval* to = move->getAction(1, from);
    to->startWithTarget(node);
    to->update(1);
    EXPECT_EQ(node->getPosition(), cc::Vec2(4, 8));
    auto* plain = new ActionFrame;
    plain->autorelease();
    EXPECT_EQ(plain->getAction(1), nullptr);
}

TEST_F(StudioActions, UnknownFilesAndNamesGiveNothing)
{
    EXPECT_EQ(ActionManagerEx::getInstance()->playActionByName("actions.json", "absent"), nullptr);
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("other.json", "slide"), nullptr);
    EXPECT_FALSE(ActionManagerEx::getInstance()->initWithFile("armatures/truncated.json", holder));
    EXPECT_FALSE(ActionManagerEx::getInstance()->initWithFile("armatures/deep.json", holder));
    ActionManagerEx::getInstance()->releaseActions();
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("actions.json", "slide"), nullptr);
}

} // namespace
