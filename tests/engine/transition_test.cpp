// Transitions under the director: a transition made before its outgoing
// scene ran, and durations that are not positive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "actions/Transition.h"
#include "actions/TransitionPageTurn.h"

using namespace cc;

namespace {

const float kFrame = 1.0f / 60;

// The director is a process-wide singleton, so tests in this fixture share it, while each test
// gets its own log. The scene callbacks write to that log through a captured this, so scenes have
// to finish entering and exiting while the fixture is alive; stop() in the destructor body runs
// before the members are destroyed.
struct TransitionFixture : ::testing::Test {
    Director* director = Director::getInstance();
    std::vector<std::string> log;

    Scene* traced(const std::string& name)
    {
        Scene* scene = Scene::create();
        scene->setOnEnterCallback([this, name] { log.push_back("enter " + name); });
        scene->setOnExitCallback([this, name] { log.push_back("exit " + name); });
        return scene;
    }
    // Returns 0 when the scene already runs. The cap of 200 frames, about 3.3 seconds of director
    // time, ends the loop for a scene that never takes over.
    int framesUntilRunning(Scene* scene)
    {
        int frames = 0;
        while (director->getRunningScene() != scene && frames < 200) {
            director->mainLoop(kFrame);
            ++frames;
        }
        return frames;
    }
    // Each test starts and ends with no scene running, whatever ran before
    // it in the same process.
    TransitionFixture() { stop(); }
    ~TransitionFixture() override { stop(); }
    void stop()
    {
        director->end();
        director->mainLoop(kFrame);
    }
};

} // namespace

// The transition is created while nothing runs, so its outgoing scene is a placeholder and not
// "first", which starts later. That is why "first" exits before "in" enters here, while a
// transition from its real outgoing scene logs "enter in" before "exit first".
TEST_F(TransitionFixture, ARunningSceneThatIsNotTheOutgoingOneExitsAtTheTakeOver)
{
    Scene* incoming = traced("in");
    auto* transition = TransitionFade::create(0.1f, incoming, Color3B(255, 0, 0));
    // The extra reference keeps the transition readable after the incoming scene has replaced it,
    // for the colour check at the end.
    transition->retain();
    ASSERT_NE(transition->getOutScene(), nullptr) << "an empty outgoing scene when none runs";
    director->runWithScene(traced("first"));
    director->mainLoop(kFrame);
    director->replaceScene(transition);
    director->mainLoop(kFrame);
    EXPECT_EQ(director->getRunningScene(), transition);
    EXPECT_EQ(log, (std::vector<std::string>{"enter first", "exit first", "enter in"}));
    EXPECT_GT(framesUntilRunning(incoming), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter first", "exit first", "enter in"})) << "the incoming scene entered once";
    EXPECT_TRUE(incoming->isRunning());
    EXPECT_EQ(transition->getColor().r, 255);
    transition->release();
}

TEST_F(TransitionFixture, DurationsThatAreNotPositiveEndAtOnce)
{
    // The first round starts with no scene running; later rounds replace the incoming scene of the
    // round before. NaN equals nothing, itself included, so the exact comparison with 0 also
    // proves it was replaced.
    for (float duration : {0.0f, -1.0f, std::nanf("")}) {
        SCOPED_TRACE(duration);
        Scene* incoming = Scene::create();
        auto* transition = TransitionCrossFade::create(duration, incoming);
        EXPECT_EQ(transition->getDuration(), 0.0f);
        director->replaceScene(transition);
        EXPECT_LE(framesUntilRunning(incoming), 3);
        EXPECT_EQ(director->getRunningScene(), incoming);
    }
}

// One frame covers 1/60 of the 10 seconds, so both scenes are still entered when "other" arrives.
// The outgoing scene exits first, then the incoming one, and only then does "other" enter.
TEST_F(TransitionFixture, ReplacedBeforeItsEndItTakesItsIncomingSceneOut)
{
    director->runWithScene(traced("first"));
    director->mainLoop(kFrame);
    Scene* incoming = traced("in");
    director->replaceScene(TransitionMoveInR::create(10.0f, incoming));
    director->mainLoop(kFrame);
    incoming->retain();
    Scene* other = traced("other");
    director->replaceScene(other);
    director->mainLoop(kFrame);
    EXPECT_EQ(director->getRunningScene(), other);
    EXPECT_EQ(log, (std::vector<std::string>{"enter first", "enter in", "exit first", "exit in", "enter other"}));
    EXPECT_FALSE(incoming->isRunning());
    incoming->release();
}

// The transitions that draw a scene through a grid or turn it in 3D (and
// hide one scene for half of the run) keep the scenes' order and hand over
// the incoming scene visible.
TEST_F(TransitionFixture, GridTransitionsKeepTheScenesOrder)
{
    using Make = TransitionScene* (*)(Scene*);
    // The explicit return type lets each lambda convert to the one function pointer type,
    // whichever class its create() returns.
    const std::vector<std::pair<const char*, Make>> cases = {
        {"turn off tiles", [](Scene* s) -> TransitionScene* { return TransitionTurnOffTiles::create(0.1f, s); }},
        {"split rows", [](Scene* s) -> TransitionScene* { return TransitionSplitRows::create(0.1f, s); }},
        {"page turn", [](Scene* s) -> TransitionScene* { return TransitionPageTurn::create(0.1f, s, true); }},
        {"flip angular", [](Scene* s) -> TransitionScene* { return TransitionFlipAngular::create(0.1f, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        director->replaceScene(traced("first"));
        director->mainLoop(kFrame);
        // Drops "enter first" and, from the second round on, the "exit in" of the previous round's
        // scene.
        log.clear();
        Scene* incoming = traced("in");
        director->replaceScene(c.second(incoming));
        EXPECT_GT(framesUntilRunning(incoming), 0);
        director->mainLoop(kFrame);
        EXPECT_EQ(log, (std::vector<std::string>{"enter in", "exit first"}));
        EXPECT_TRUE(incoming->isVisible());
    }
}
