// Action timelines over frames: key frames tweening a node's properties,
// loops and speed, named clips, frame events and the frame-end and
// last-frame callables, and each frame kind applying its property.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Node.h"
#include "2d/ParticleSystem.h"
#include "2d/Sprite.h"
#include "base/Ref.h"
#include "renderer/TextureCache.h"
#include "studio/ActionTimeline.h"
#include "studio/TimelineFrames.h"
#include "temp_folder.h"
#include "tmx_fixture.h"

namespace {

using namespace ccs::timeline;
// Seconds that one timeline frame lasts at speed 1. Stepping by a multiple of it passes over
// several frames in one call.
constexpr float kFrame = ActionTimeline::kFrameInterval;

// A node tagged for the timelines of action tag 10, with an action timeline
// of `duration` frames started on it.
class TimelinePlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        node = cc::Node::create();
        // The tag for timelines sits in the node's user object, apart from the node's own tag. It
        // has to equal the one track() sets, or the timelines would not find this node.
        node->setUserObject(ActionTimelineData::create(10));
        action = ActionTimeline::create();
        // Frame 20 is itself part of the range, so the last frame is 20 and not 19.
        action->setDuration(20);
    }
    // Node, action, timelines and frames come from create() and belong to the pool, so this frees
    // what the test has not retained.
    void TearDown() override { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Builds a timeline for the fixture's node from frames given in ascending order and adds it to
    // the action. Tests that start the action call this first, so the timeline is there when the
    // start ties timelines to nodes.
    Timeline* track(std::initializer_list<Frame*> frames)
    {
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(10);
        for (Frame* frame : frames)
            timeline->addFrame(frame);
        action->addTimeline(timeline);
        return timeline;
    }
    static PositionFrame* at(unsigned index, float x, float y)
    {
        PositionFrame* frame = PositionFrame::create();
        frame->setFrameIndex(index);
        frame->setPosition(cc::Vec2(x, y));
        return frame;
    }
    static EventFrame* event(unsigned index, const std::string& text)
    {
        EventFrame* frame = EventFrame::create();
        frame->setFrameIndex(index);
        frame->setEvent(text);
        return frame;
    }
    // Takes the frames one step at a time, so each is landed on; a test of skipped frames calls
    // step() itself with a longer time.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            action->step(kFrame);
    }

    cc::Node* node = nullptr;
    ActionTimeline* action = nullptr;
};

TEST_F(TimelinePlay, KeyFramesTweenTheNodeBetweenThem)
{
    track({at(0, 0, 0), at(10, 100, 50)});
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, false);
    EXPECT_EQ(node->getPosition(), cc::Vec2(0, 0));
    // Five of the ten frames between the keys give half of (100, 50).
    frames(5);
    EXPECT_EQ(action->getCurrentFrame(), 5);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 25, 1e-3);
    // This reaches frame 12, past the last key at 10 but short of the action's end at 20.
    frames(7);
    EXPECT_EQ(node->getPosition(), cc::Vec2(100, 50)) << "held after the last key frame";
}

TEST_F(TimelinePlay, AnEasedFrameAndAnUntweenedOne)
{
    PositionFrame* eased = at(0, 0, 0);
    // The easing belongs to the key that begins the span: set on frame 0, it shapes the way to
    // frame 10. The older action frames ease the way to themselves instead.
    eased->setTweenType(cc::tweenfunc::Quad_EaseIn);
    track({eased, at(10, 100, 0)});
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, false);
    frames(5);
    EXPECT_NEAR(node->getPositionX(), 25, 1e-3) << "quadratic: half the time, a quarter of the way";

    eased->setTween(false);
    // The change takes effect on a replay from frame 0, which also puts the node back from the 25
    // the first pass left.
    action->gotoFrameAndPlay(0, false);
    frames(5);
    EXPECT_EQ(node->getPositionX(), 0) << "no tween: the value holds until the next key frame";
}

TEST_F(TimelinePlay, PlayingOnceEndsAtTheEndFrameWithOneLastFrameCall)
{
    track({at(0, 0, 0), at(20, 40, 0)});
    int lastFrames = 0;
    action->setLastFrameCallFunc([&] { ++lastFrames; });
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, false);
    // Ten steps more than the action has frames, to show that neither the frame nor the callback
    // count moves on after the end.
    frames(30);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(action->getCurrentFrame(), 20);
    EXPECT_EQ(node->getPositionX(), 40);
    EXPECT_EQ(lastFrames, 1);
}

TEST_F(TimelinePlay, LoopsReplayTheRangeAndItsFrameEndCalls)
{
    track({at(0, 0, 0), at(20, 40, 0)});
    std::vector<std::string> calls;
    // "b" is added before "a", yet "a" is expected first: callables on one frame run in the order
    // of their names, not of their adding.
    action->addFrameEndCallFunc(2, "b", [&] { calls.push_back("2b"); });
    action->addFrameEndCallFunc(2, "a", [&] { calls.push_back("2a"); });
    action->addFrameEndCallFunc(4, "x", [&] { calls.push_back("4x"); });
    // Frame 9 lies outside the played range 0 to 5, so this one must stay silent.
    action->addFrameEndCallFunc(9, "out", [&] { calls.push_back("9"); });
    action->setLastFrameCallFunc([&] { calls.push_back("last"); });
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, 5, true);
    frames(11); // frames 1 .. 5, 0 .. 5
    EXPECT_TRUE(action->isPlaying());
    EXPECT_EQ(calls, (std::vector<std::string>{"2a", "2b", "4x", "last", "2a", "2b", "4x", "last"}));
    EXPECT_EQ(action->getCurrentFrame(), 5);
    // The wrap to the start takes a step of its own: frame 5 is shown first, then frame 0.
    frames(1);
    EXPECT_EQ(action->getCurrentFrame(), 0);

    // The first removal takes one callable by frame and name, the second takes all those of a
    // frame.
    action->removeFrameEndCallFunc(2, "a");
    action->removeFrameEndCallFuncs(4);
    calls.clear();
    // From frame 0 these steps land on 1 to 5 and wrap to 0, which is one full round and so one
    // call of each callable left.
    frames(6);
    EXPECT_EQ(calls, (std::vector<std::string>{"2b", "last"}));
}

TEST_F(TimelinePlay, SpeedScalesTheClockAndPauseStopsIt)
{
    track({at(0, 0, 0), at(20, 20, 0)});
    action->startWithTarget(node);
    action->setTimeSpeed(2);
    action->gotoFrameAndPlay(0, false);
    // Four steps at speed 2 make eight frames.
    frames(4);
    EXPECT_EQ(action->getCurrentFrame(), 8);
    action->pause();
    frames(4);
    EXPECT_EQ(action->getCurrentFrame(), 8);
    action->resume();
    // Play goes on from the frame it was paused at, 8 + 2 = 10; the steps made during the pause
    // are not caught up.
    frames(1);
    EXPECT_EQ(action->getCurrentFrame(), 10);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
}

TEST_F(TimelinePlay, EventFramesFireInOrderAlsoWhenAStepPassesOverThem)
{
    track({event(2, "step"), event(3, "hit"), event(4, "land"), event(15, "late")});
    std::vector<std::string> events;
    // The cast holds because the track contains event frames only.
    action->setFrameEventCallFunc([&](Frame* frame) { events.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, false);
    // One step jumps from frame 0 to 5; the events at 2, 3 and 4 must still be reported, each once
    // and in frame order.
    action->step(5 * kFrame);
    EXPECT_EQ(events, (std::vector<std::string>{"step", "hit", "land"}));
    action->clearFrameEventCallFunc();
    // These steps pass frame 15, whose event now has no one to tell.
    frames(20);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(TimelinePlay, AnEventMayRemoveFramesTimelinesAndTheActionItself)
{
    // The timeline is held on its own, so it outlives its removal from the action and can be
    // checked at the end.
    cc::RefPtr<Timeline> timeline(track({event(1, "a"), event(2, "b"), event(3, "c"), at(4, 9, 9)}));
    cc::RefPtr<ActionTimeline> held(action);
    std::vector<std::string> events;
    action->setFrameEventCallFunc([&](Frame* frame) {
        events.push_back(static_cast<EventFrame*>(frame)->getEvent());
        // Loops over a copy of the frame list, since removeFrame changes the list that getFrames()
        // refers to.
        for (Frame* each : cc::Vector<Frame*>(timeline->getFrames()))
            timeline->removeFrame(each);
        action->removeTimeline(timeline);
        // Drops the test's last reference to the action while the action is still inside step().
        held = nullptr;
    });
    action->startWithTarget(node);
    action->gotoFrameAndPlay(0, false);
    // Takes away the pool's reference, leaving `held` as the one that keeps the action alive until
    // the event. After the step, `action` must not be used again; the checks read only the events
    // and the timeline.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    action->step(5 * kFrame);
    EXPECT_EQ(events, (std::vector<std::string>{"a"})) << "a frame taken out of its timeline reports no more";
    EXPECT_TRUE(timeline->getFrames().empty());
}

TEST_F(TimelinePlay, NamedClipsPlayTheirRangeAndCallTheirEnd)
{
    // Ten units to a frame, so a position tells the frame: 100 is frame 10 and 150 is frame 15.
    track({at(0, 0, 0), at(20, 200, 0)});
    action->addAnimationInfo(AnimationInfo("walk", 10, 15));
    int ends = 0;
    // An end callable attaches to a clip that is already there, so it comes after
    // addAnimationInfo. For an unknown name nothing is kept, and the failure in the next call must
    // not be reached.
    action->setAnimationEndCallFunc("walk", [&] { ++ends; });
    action->setAnimationEndCallFunc("missing", [&] { ADD_FAILURE() << "no such clip"; });
    action->startWithTarget(node);
    EXPECT_TRUE(action->IsAnimationInfoExists("walk"));
    // Playing a clip places the node at its first frame at once, before any step.
    action->play("walk", false);
    EXPECT_EQ(node->getPositionX(), 100);
    // Twice the clip's five frames, so an end reported again would show in the count.
    frames(10);
    EXPECT_EQ(action->getStartFrame(), 10);
    EXPECT_EQ(action->getEndFrame(), 15);
    EXPECT_EQ(node->getPositionX(), 150);
    EXPECT_EQ(ends, 1);

    action->removeAnimationInfo("walk");
    EXPECT_FALSE(action->IsAnimationInfoExists("walk"));
    // Looking up a missing clip gives an info with an empty name, which is how a caller can tell.
    EXPECT_EQ(action->getAnimationInfo("walk").name, "");
}

TEST_F(TimelinePlay, RangesAreClampedToTheDuration)
{
    track({at(0, 0, 0)});
    // The arguments are start, end, current frame and loop. With a duration of 20, -5 becomes 0,
    // and both 99 and 50 become 20. No node is needed for this.
    action->gotoFrameAndPlay(-5, 99, 50, true);
    EXPECT_EQ(action->getStartFrame(), 0);
    EXPECT_EQ(action->getEndFrame(), 20);
    EXPECT_EQ(action->getCurrentFrame(), 20);
    action->setCurrentFrame(30);
    EXPECT_EQ(action->getCurrentFrame(), 20) << "outside the range: ignored";
}

TEST_F(TimelinePlay, ACloneCopiesTimelinesFramesAndClipsButNoNode)
{
    Timeline* timeline = track({at(0, 0, 0), at(10, 10, 0)});
    action->addAnimationInfo(AnimationInfo("run", 0, 10));
    // Started first, so that the original's timeline has a node and the null in the copy means
    // something.
    action->startWithTarget(node);
    ActionTimeline* copy = action->clone();
    ASSERT_EQ(copy->getTimelines().size(), 1);
    Timeline* copied = copy->getTimelines().at(0);
    EXPECT_NE(copied, timeline);
    // The links back must lead within the copy: timeline to the new action, and below, frame to
    // the new timeline.
    EXPECT_EQ(copied->getActionTimeline(), copy);
    EXPECT_EQ(copied->getNode(), nullptr);
    ASSERT_EQ(copied->getFrames().size(), 2);
    // The cast shows that the clone keeps the frame's own kind and not just the base.
    auto* second = dynamic_cast<PositionFrame*>(copied->getFrames().at(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getFrameIndex(), 10u);
    EXPECT_EQ(second->getX(), 10);
    EXPECT_EQ(second->getTimeline(), copied);
    EXPECT_EQ(copy->getDuration(), 20);
    EXPECT_TRUE(copy->IsAnimationInfoExists("run"));
}

TEST_F(TimelinePlay, LinksToAFreedTimelineOrActionAreCleared)
{
    // Held apart from its timeline, so the frame lives on when the timeline is freed.
    cc::RefPtr<Frame> frame(at(0, 1, 1));
    cc::RefPtr<Timeline> kept;
    {
        Timeline* timeline = Timeline::create();
        timeline->addFrame(frame);
        kept = timeline;
        action->addTimeline(timeline);
        EXPECT_EQ(timeline->getActionTimeline(), action);
        action->removeTimeline(timeline);
        EXPECT_EQ(timeline->getActionTimeline(), nullptr);
    }
    // With this reference dropped and the pool cleared, the timeline is freed. Its frame must then
    // give null and not a stale pointer. The clear frees the fixture's action and node as well, so
    // they are not touched afterwards.
    kept = nullptr;
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(frame->getTimeline(), nullptr);
}

// Each frame kind applies its property when its timeline enters it.
struct KindCase {
    const char* name;
    // Called inside the test and not when the cases are registered, so each frame is created, and
    // put in the pool, by the test that uses it.
    std::function<Frame*()> make;
    std::function<bool(cc::Node*)> applied;
};

class FrameKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FrameKinds, EnteringTheFrameSetsTheProperty)
{
    // A sprite and not a plain node, because the blend function case casts its node to one.
    cc::Sprite* sprite = cc::Sprite::create();
    cc::Node* parent = cc::Node::create();
    parent->addChild(sprite);
    Timeline* timeline = Timeline::create();
    timeline->addFrame(GetParam().make());
    // The node is set after the frame was added and must still reach it. No action is involved:
    // the timeline is moved by hand.
    timeline->setNode(sprite);
    timeline->gotoFrame(0);
    EXPECT_TRUE(GetParam().applied(sprite)) << GetParam().name;
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

// An inner-action frame drives the timeline that runs on its node under the
// node's tag: a clip by name, a range, or one frame held.
TEST(InnerActionFrames, DriveTheTimelineRunningOnTheirNode)
{
    cc::Node* node = cc::Node::create();
    node->setTag(4);
    ActionTimeline* inner = ActionTimeline::create();
    inner->setDuration(30);
    inner->addAnimationInfo(AnimationInfo("wave", 10, 20));
    inner->setTag(4);
    // The action is found through the node's tag, so both carry 4. No scheduler step follows, so
    // the frame changes checked below come from onEnter alone.
    node->runAction(inner);

    InnerActionFrame* frame = InnerActionFrame::create();
    frame->setNode(node);
    // Jumps to the frame and holds it there, without playing.
    frame->setInnerActionType(InnerActionFrame::SingleFrame);
    frame->setSingleFrameIndex(3);
    frame->onEnter(nullptr, 0);
    EXPECT_EQ(inner->getCurrentFrame(), 3);
    EXPECT_FALSE(inner->isPlaying());

    frame->setInnerActionType(InnerActionFrame::NoLoopAction);
    frame->setStartFrameIndex(5);
    frame->setEndFrameIndex(8);
    frame->onEnter(nullptr, 0);
    EXPECT_TRUE(inner->isPlaying());
    EXPECT_EQ(inner->getStartFrame(), 5);
    EXPECT_EQ(inner->getEndFrame(), 8);

    // With the name switched on, the clip's range 10 to 20 wins over the 5 and 8 that are still
    // set on the frame.
    frame->setEnterWithName(true);
    frame->setAnimationName("wave");
    frame->onEnter(nullptr, 0);
    EXPECT_EQ(inner->getStartFrame(), 10);
    EXPECT_EQ(inner->getEndFrame(), 20);
    // A running action and its node are retained by the action manager, so they are stopped before
    // the pool is cleared; otherwise they would outlive the test.
    node->stopAllActions();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

// A texture frame gives a sprite the texture of the file; a playable frame
// starts and stops a particle system.
TEST(TextureAndPlayableFrames, ApplyToSpritesAndParticles)
{
    TempFolder folder;
    const std::string image = folder.file("skin.png");
    ASSERT_TRUE(tmx_fixture::writeTileImage(image));
    cc::Sprite* sprite = cc::Sprite::create();
    TextureFrame* texture = TextureFrame::create();
    texture->setTextureName(image);
    texture->setNode(sprite);
    texture->onEnter(nullptr, 0);
    ASSERT_NE(sprite->getTexture(), nullptr);
    // The sprite was made without a texture, so this size can only come from the image.
    EXPECT_EQ(sprite->getContentSize(), cc::Size(32, 16));

    cc::ParticleSystem* particles = cc::ParticleSystemQuad::createWithTotalParticles(4);
    PlayableFrame* playable = PlayableFrame::create();
    playable->setNode(particles);
    // Stopped first, so that the start below is a real change from inactive to active.
    playable->setPlayableAct(PlayableFrame::STOP_ACT);
    playable->onEnter(nullptr, 0);
    EXPECT_FALSE(particles->isActive());
    playable->setPlayableAct(PlayableFrame::START_ACT);
    playable->onEnter(nullptr, 0);
    EXPECT_TRUE(particles->isActive());
    // The texture cache belongs to the director and is shared between tests, so the image loaded
    // here is taken out again.
    cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

// Turns a setter into a factory for frames of type T. The returned function keeps its own copy of
// the setter and makes a new frame on each call; T is named by the caller, while Set is deduced
// from the lambda.
template <class T, class Set>
std::function<Frame*()> kind(Set set)
{
    return [set] {
        T* frame = T::create();
        set(frame);
        return frame;
    };
}

// Each case pairs a setter with a check that reads the value back from the sprite. The values
// differ from a new sprite's defaults, so a frame that did nothing would fail. They are set
// without tweening, which is why exact comparison works.
INSTANTIATE_TEST_SUITE_P(
    All, FrameKinds,
    ::testing::Values(
        KindCase{"visible", kind<VisibleFrame>([](auto* f) { f->setVisible(false); }),
                 [](cc::Node* n) { return !n->isVisible(); }},
        KindCase{"rotation", kind<RotationFrame>([](auto* f) { f->setRotation(30); }),
                 [](cc::Node* n) { return n->getRotation() == 30; }},
        KindCase{"skew", kind<SkewFrame>([](auto* f) { f->setSkewX(5); f->setSkewY(6); }),
                 [](cc::Node* n) { return n->getSkewX() == 5 && n->getSkewY() == 6; }},
        KindCase{"rotation skew", kind<RotationSkewFrame>([](auto* f) { f->setSkewX(7); f->setSkewY(8); }),
                 [](cc::Node* n) { return n->getRotationSkewX() == 7 && n->getRotationSkewY() == 8; }},
        KindCase{"position", kind<PositionFrame>([](auto* f) { f->setPosition(cc::Vec2(3, 4)); }),
                 [](cc::Node* n) { return n->getPosition() == cc::Vec2(3, 4); }},
        KindCase{"scale", kind<ScaleFrame>([](auto* f) { f->setScaleX(2); f->setScaleY(3); }),
                 [](cc::Node* n) { return n->getScaleX() == 2 && n->getScaleY() == 3; }},
        KindCase{"anchor", kind<AnchorPointFrame>([](auto* f) { f->setAnchorPoint(cc::Vec2(0, 1)); }),
                 [](cc::Node* n) { return n->getAnchorPoint() == cc::Vec2(0, 1); }},
        KindCase{"colour", kind<ColorFrame>([](auto* f) { f->setColor(cc::Color3B(1, 2, 3)); }),
                 [](cc::Node* n) { return n->getColor() == cc::Color3B(1, 2, 3); }},
        KindCase{"alpha", kind<AlphaFrame>([](auto* f) { f->setAlpha(77); }),
                 [](cc::Node* n) { return n->getOpacity() == 77; }},
        KindCase{"z order", kind<ZOrderFrame>([](auto* f) { f->setZOrder(9); }),
                 [](cc::Node* n) { return n->getLocalZOrder() == 9; }},
        KindCase{"blend function", kind<BlendFuncFrame>([](auto* f) { f->setBlendFunc(cc::BlendFunc{1, 1}); }),
                 [](cc::Node* n) { return static_cast<cc::Sprite*>(n)->getBlendFunc() == cc::BlendFunc{1, 1}; }}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "rotation skew" becomes
        // "rotation_skew". They must also differ from each other, so a new case needs a name of
        // its own.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

} // namespace
