// Scheduler: per-frame update order, timer intervals with repeat and delay,
// pausing, changes made from inside callbacks, script entries, and the
// main-thread queue filled from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "2d/Director.h"
#include "RecordingScriptEngine.h"
#include "base/Scheduler.h"

using namespace cc;

namespace {

// A scheduler that lives for one test.
struct SchedulerFixture : ::testing::Test {
    Scheduler* scheduler = new Scheduler();
    ~SchedulerFixture() override { scheduler->release(); }
};

int targets[8]; // distinct addresses to schedule against

} // namespace

TEST_F(SchedulerFixture, PerFrameUpdatesRunByPriorityThenTimers)
{
    std::vector<std::string> calls;
    scheduler->schedule([&](float) { calls.push_back("timer"); }, &targets[0], 0.0f, false, "t");
    scheduler->schedulePerFrame([&](float) { calls.push_back("p5"); }, &targets[1], 5, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back("m3a"); }, &targets[2], -3, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back("p0"); }, &targets[3], 0, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back("m3b"); }, &targets[4], -3, false);
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"m3a", "m3b", "p0", "p5", "timer"}));
}

TEST_F(SchedulerFixture, TimersFireByIntervalRepeatAndDelay)
{
    struct Case {
        float interval;
        unsigned int repeat;
        float delay;
        int frames;
        std::vector<int> firedAtFrames; // a frame appears once per fire
    };
    const Case cases[] = {
        {0.0f, CC_REPEAT_FOREVER, 0.0f, 4, {1, 2, 3, 4}},
        {0.25f, 2, 0.5f, 12, {4, 6, 8}},   // delay, then two repeats
        {0.25f, 0, 0.0f, 8, {2}},          // once
        {0.3f, CC_REPEAT_FOREVER, 0.0f, 8, {3, 5, 8}},
        {0.05f, CC_REPEAT_FOREVER, 0.0f, 1, {1, 1}}, // two fires in one long frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + " repeat " + std::to_string(c.repeat) + " delay " +
                     std::to_string(c.delay));
        std::vector<int> fired;
        int frame = 0;
        scheduler->schedule([&](float) { fired.push_back(frame); }, &targets[0], c.interval, c.repeat, c.delay, false,
                            "k");
        for (frame = 1; frame <= c.frames; ++frame)
            scheduler->update(0.125f);
        EXPECT_EQ(fired, c.firedAtFrames);
        const bool finite = c.repeat != CC_REPEAT_FOREVER;
        EXPECT_EQ(scheduler->isScheduled("k", &targets[0]), !finite);
        scheduler->unscheduleAllForTarget(&targets[0]);
    }
}

TEST_F(SchedulerFixture, PausedTargetsNeitherRunNorAccumulateTime)
{
    int timerRuns = 0;
    int updateRuns = 0;
    scheduler->schedule([&](float) { ++timerRuns; }, &targets[0], 0.5f, false, "k");
    scheduler->schedulePerFrame([&](float) { ++updateRuns; }, &targets[0], 0, false);
    scheduler->pauseTarget(&targets[0]);
    EXPECT_TRUE(scheduler->isTargetPaused(&targets[0]));
    for (int i = 0; i < 10; ++i)
        scheduler->update(0.25f);
    EXPECT_EQ(timerRuns, 0);
    EXPECT_EQ(updateRuns, 0);

    scheduler->resumeTarget(&targets[0]);
    scheduler->update(0.25f);
    EXPECT_EQ(timerRuns, 0); // only 0.25 s counted since the resume
    EXPECT_EQ(updateRuns, 1);
    scheduler->update(0.25f);
    EXPECT_EQ(timerRuns, 1);
}

TEST_F(SchedulerFixture, ChangesFromInsideCallbacksAreSafe)
{
    std::vector<std::string> calls;
    scheduler->schedule(
        [&](float) {
            calls.push_back("a");
            scheduler->unschedule("a", &targets[0]);             // itself
            scheduler->unscheduleAllForTarget(&targets[1]);      // a later one
            scheduler->schedule([&](float) { calls.push_back("c"); }, &targets[2], 0.0f, false, "c");
        },
        &targets[0], 0.0f, false, "a");
    scheduler->schedule([&](float) { calls.push_back("b"); }, &targets[1], 0.0f, false, "b");
    scheduler->schedulePerFrame([&](float) { scheduler->unscheduleUpdate(&targets[3]); calls.push_back("u"); },
                                &targets[3], 0, false);

    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"u", "a"}));
    scheduler->update(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"u", "a", "c"}));
    EXPECT_FALSE(scheduler->isScheduled("a", &targets[0]));
    EXPECT_FALSE(scheduler->isScheduled("b", &targets[1]));
}

TEST_F(SchedulerFixture, TimeScaleStretchesElapsedTime)
{
    float received = 0;
    scheduler->schedulePerFrame([&](float dt) { received = dt; }, &targets[0], 0, false);
    scheduler->setTimeScale(2.0f);
    scheduler->update(0.125f);
    EXPECT_FLOAT_EQ(received, 0.25f);
}

TEST_F(SchedulerFixture, ScriptEntriesSendScheduleEventsUntilUnscheduled)
{
    cc_test::ScriptEngineGuard guard;
    const unsigned int first = scheduler->scheduleScriptFunc(41, 0.25f, false);
    const unsigned int paused = scheduler->scheduleScriptFunc(42, 0.0f, true);
    EXPECT_NE(first, paused);
    for (int i = 0; i < 4; ++i)
        scheduler->update(0.125f);
    ASSERT_EQ(guard.engine->events.size(), 2u);
    for (const auto& event : guard.engine->events) {
        EXPECT_EQ(event.kind, ScriptEventKind::ScheduleEvent);
        EXPECT_EQ(event.value, 41);
        EXPECT_FLOAT_EQ(event.elapsed, 0.25f);
    }
    scheduler->unscheduleScriptEntry(first);
    for (int i = 0; i < 4; ++i)
        scheduler->update(0.125f);
    EXPECT_EQ(guard.engine->events.size(), 2u);
}

// However short the interval or large the time scale, a timer, engine or
// script, fires at most eight times a frame; with more due it fires once with
// all the frame's time. The time it is handed adds up to the time that passed.
TEST_F(SchedulerFixture, ATimerFiresABoundedNumberOfTimesAFrame)
{
    cc_test::ScriptEngineGuard guard;
    const struct {
        float interval, scale;
        std::vector<float> fires; // in the first frame of 1/8 s
    } cases[] = {
        {0.015625f, 1.0f, std::vector<float>(8, 0.015625f)}, // eight due: each fires
        {0.0125f, 1.0f, {0.125f}},                           // ten due
        {1e-7f, 1.0f, {0.125f}},
        {1e-30f, 1.0f, {0.125f}},
        {0.25f, 1e30f, {0.125f * 1e30f}},
        {0.25f, 16.0f, std::vector<float>(8, 0.25f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + " scale " + std::to_string(c.scale));
        scheduler->setTimeScale(c.scale);
        std::vector<float> fires;
        scheduler->schedule([&](float dt) { fires.push_back(dt); }, &targets[0], c.interval, false, "k");
        const unsigned int entry = scheduler->scheduleScriptFunc(7, c.interval, false);
        guard.engine->events.clear();
        scheduler->update(0.125f);
        scheduler->unscheduleAllForTarget(&targets[0]);
        scheduler->unscheduleScriptEntry(entry);
        ASSERT_EQ(fires.size(), c.fires.size());
        ASSERT_EQ(guard.engine->events.size(), c.fires.size());
        for (std::size_t i = 0; i < c.fires.size(); ++i) {
            EXPECT_FLOAT_EQ(fires[i], c.fires[i]);
            EXPECT_FLOAT_EQ(guard.engine->events[i].elapsed, c.fires[i]);
        }
    }
}

TEST(MainThreadQueue, FunctionsFromAnotherThreadRunInTheNextFrame)
{
    Director* director = Director::getInstance();
    director->startAnimation();
    std::atomic<int> ran{0};
    std::vector<std::thread::id> ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            director->getScheduler()->performFunctionInMainThread([&] {
                ++ran;
                ranOn.push_back(std::this_thread::get_id());
            });
    });
    worker.join();
    EXPECT_EQ(ran.load(), 0);
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(ran.load(), 50);
    for (const auto& id : ranOn)
        EXPECT_EQ(id, std::this_thread::get_id());
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(ran.load(), 50);
}
