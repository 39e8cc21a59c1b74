// Scheduler: per-frame update order, timer intervals with repeat and delay,
// pausing, changes made from inside callbacks, script entries, and the
// main-thread queue filled from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "2d/Director.h"
#include "RecordingScriptEngine.h"
#include "base/Scheduler.h"
#include "thread_time.h"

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

// Within a priority, updates run in the order they were scheduled; one
// scheduled again goes to the end of its priority. Changes made in a frame
// show from the next one, except that a cancelled update runs no more.
TEST_F(SchedulerFixture, UpdatesKeepTheirOrderThroughChangesInAFrame)
{
    std::vector<int> calls;
    auto record = [&calls](int id) { return [&calls, id](float) { calls.push_back(id); }; };
    bool changed = false;
    scheduler->schedulePerFrame(record(0), &targets[0], 0, false);
    scheduler->schedulePerFrame(
        [&](float) {
            calls.push_back(1);
            if (changed)
                return;
            changed = true;
            scheduler->unscheduleUpdate(&targets[2]);
            scheduler->schedulePerFrame(record(0), &targets[0], 0, false);
            scheduler->schedulePerFrame(record(3), &targets[3], -1, false);
        },
        &targets[1], 0, false);
    scheduler->schedulePerFrame(record(2), &targets[2], 0, false);
    const struct {
        const char* what;
        bool paused; // target 1
        std::vector<int> calls;
    } frames[] = {
        {"the frame of the changes", false, {0, 1}},
        {"the next frame", false, {3, 1, 0}},
        {"target 1 paused", true, {3, 0}},
        {"target 1 resumed", false, {3, 1, 0}},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.what);
        if (frame.paused)
            scheduler->pauseTarget(&targets[1]);
        else
            scheduler->resumeTarget(&targets[1]);
        calls.clear();
        scheduler->update(0.1f);
        EXPECT_EQ(calls, frame.calls);
    }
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
        EXPECT_EQ(fires.size(), c.fires.size());
        EXPECT_EQ(guard.engine->events.size(), c.fires.size());
        for (std::size_t i = 0; i < c.fires.size(); ++i) {
            if (i < fires.size())
                EXPECT_FLOAT_EQ(fires[i], c.fires[i]) << "fire " << i;
            if (i < guard.engine->events.size())
                EXPECT_FLOAT_EQ(guard.engine->events[i].elapsed, c.fires[i]) << "script fire " << i;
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

// A time scale that is not a finite number is refused and the scale kept; a
// frame scaled below zero counts as no time for timers. Either way the timers
// fire once the scale is 1 again, as they did before.
TEST_F(SchedulerFixture, AFrameOfBadScaleLeavesTimersRunning)
{
    cc_test::ScriptEngineGuard guard;
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float scale;
        float keptScale;             // what the scheduler holds afterwards
        std::vector<int> firedAtFrames; // frame 2 runs under the scale
    } cases[] = {
        {std::nanf(""), 1.0f, {2, 4, 6, 8}}, // refused: frame 2 counts as 1/8 s
        {inf, 1.0f, {2, 4, 6, 8}},
        {-inf, 1.0f, {2, 4, 6, 8}},
        {-1e30f, -1e30f, {3, 5, 7}}, // finite: frame 2 counts as no time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        std::vector<int> fired;
        int frame = 0;
        scheduler->setTimeScale(1.0f);
        scheduler->schedule([&](float dt) { fired.push_back(frame); EXPECT_FLOAT_EQ(dt, 0.25f); }, &targets[0],
                            0.25f, false, "k");
        const unsigned int entry = scheduler->scheduleScriptFunc(7, 0.25f, false);
        guard.engine->events.clear();
        for (frame = 1; frame <= 8; ++frame) {
            if (frame == 2) {
                scheduler->setTimeScale(c.scale);
                EXPECT_EQ(scheduler->getTimeScale(), c.keptScale);
            }
            scheduler->update(0.125f);
            scheduler->setTimeScale(1.0f);
        }
        scheduler->unscheduleAllForTarget(&targets[0]);
        scheduler->unscheduleScriptEntry(entry);
        EXPECT_EQ(fired, c.firedAtFrames);
        EXPECT_EQ(guard.engine->events.size(), c.firedAtFrames.size());
        for (const auto& event : guard.engine->events)
            EXPECT_FLOAT_EQ(event.elapsed, 0.25f);
    }
}

// A frame whose scaled time overflows to infinity fires a timer once with a
// finite time, and the timer goes on counting from zero.
TEST_F(SchedulerFixture, AnOverflowingFrameFiresOnceWithFiniteTime)
{
    std::vector<float> fires;
    scheduler->schedule([&](float dt) { fires.push_back(dt); }, &targets[0], 0.25f, false, "k");
    scheduler->setTimeScale(1e38f);
    scheduler->update(8.0f);
    scheduler->setTimeScale(1.0f);
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_TRUE(std::isfinite(fires[0]));
    scheduler->update(0.25f);
    EXPECT_EQ(fires.size(), 2u);
}

// Finding a target's timers and update, or a script entry, looks at that
// entry alone: removing a target, scheduling its update again, adding and
// cancelling a keyed timer or a script timer take the same time among 64,000
// targets as among 2,000 (thread time, best of five), outside a frame and
// inside one that cancelled half of them first, and setting up 32 times the
// targets costs within three times linear (five under the address
// sanitizer). A scan of the entries costs 32 times as much at the larger
// size; a scan while the targets are set up stops the row as soon as the
// set-ups prove it, so a failing row fails in seconds.
TEST(SchedulerGrowth, LookupsCostTheSameAmongManyTargets)
{
    cc_test::ScriptEngineGuard guard;
    constexpr int kTimes = 200; // operations timed in one run
    // Operation i of a run on a scheduler of owners.size() - 1 targets, each
    // with an update, a timer keyed "k" and a script timer. The targets it
    // takes lie outside the half a frame cancels.
    using Operation = std::function<void(Scheduler*, std::vector<int>&, int)>;
    const std::pair<const char*, Operation> operations[] = {
        {"remove a target", [](Scheduler* s, std::vector<int>& owners, int i) { s->unscheduleAllForTarget(&owners[i]); }},
        {"schedule its update again",
         [](Scheduler* s, std::vector<int>& owners, int i) {
             s->schedulePerFrame([](float) {}, &owners[owners.size() - 2 - i], 2, false);
         }},
        {"add and cancel a keyed timer",
         [](Scheduler* s, std::vector<int>& owners, int i) {
             void* target = &owners[owners.size() - 2 - i];
             s->schedule([](float) {}, target, 1.0f, false, "once");
             s->unschedule("once", target);
         }},
        {"add and cancel a script timer",
         [](Scheduler* s, std::vector<int>&, int) {
             s->unscheduleScriptEntry(s->scheduleScriptFunc(0, 1.0f, false));
         }},
    };
    // The best times of the operations among `size` targets, of setting
    // them up, and of a cancellation inside the frame. The runs stop once a
    // cancellation costs more than `cancelBudget` seconds (the failure is
    // proven: each one scans) or the best set-up of three (or one alone by
    // 16 times) more than `setupBudget`.
    struct Times {
        double operations = 1e9;
        double cancel = 1e9;
        double setup = 1e9;
        bool stopped = false;
    };
    auto bestTimeAmong = [&](int size, const Operation& operation, bool insideFrame, double cancelBudget,
                             double setupBudget) {
        Times times;
        for (int run = 0; run < 5 && !times.stopped; ++run) {
            Scheduler* scheduler = new Scheduler();
            std::vector<int> owners(size + 1);
            std::vector<unsigned int> entries;
            entries.reserve(size);
            const double setupStart = threadSeconds();
            // A run that touches the allocator's pages anew costs several
            // times the others: three runs over the budget prove a scan, or
            // one over 16 times the budget.
            for (int i = 0; i < size && !times.stopped; ++i) {
                scheduler->schedulePerFrame([](float) {}, &owners[i], i % 3 - 1, false);
                scheduler->schedule([](float) {}, &owners[i], 1.0f, false, "k");
                entries.push_back(scheduler->scheduleScriptFunc(0, 1.0f, false));
                times.stopped = i % 1024 == 1023 && threadSeconds() - setupStart > 16 * setupBudget;
            }
            times.setup = std::min(times.setup, threadSeconds() - setupStart);
            times.stopped = times.stopped || (run >= 2 && times.setup > setupBudget);
            // A first round, untimed, pays what the allocator owes for the
            // entries freed before it.
            auto timed = [&] {
                for (int i = kTimes; i < 2 * kTimes; ++i)
                    operation(scheduler, owners, i);
                const double start = threadSeconds();
                for (int i = 0; i < kTimes; ++i)
                    operation(scheduler, owners, i);
                times.operations = std::min(times.operations, threadSeconds() - start);
            };
            if (!times.stopped && insideFrame) {
                scheduler->schedulePerFrame(
                    [&](float) {
                        const double cancelStart = threadSeconds();
                        int cancelled = 0;
                        for (int i = size / 4; i < size * 3 / 4 && !times.stopped; ++i) {
                            scheduler->unscheduleAllForTarget(&owners[i]);
                            scheduler->unscheduleScriptEntry(entries[i]);
                            times.stopped = ++cancelled == 1024 && (threadSeconds() - cancelStart) / 1024 > cancelBudget;
                        }
                        times.cancel = std::min(times.cancel, (threadSeconds() - cancelStart) / cancelled);
                        if (!times.stopped)
                            timed();
                    },
                    &owners[size], Scheduler::PRIORITY_SYSTEM, false);
                scheduler->update(0.125f);
            } else if (!times.stopped) {
                timed();
            }
            scheduler->release();
        }
        return times;
    };
    // The same cost within six times (ten under the address sanitizer, whose
    // shadow memory makes each access dearer as the working set grows); a
    // scan costs 32 times.
    const double same = kAddressSanitizer ? 10.0 : 6.0;
    for (const auto& [name, operation] : operations)
        for (bool insideFrame : {false, true}) {
            SCOPED_TRACE(std::string(name) + (insideFrame ? ", inside a frame" : ", outside a frame"));
            const Times small = bestTimeAmong(2000, operation, insideFrame, 1e9, 1e9);
            const Times large = bestTimeAmong(2000 * kGrowthScale, operation, insideFrame,
                                              same * small.cancel + 1e-6, 2 * kGrowthBound * small.setup);
            ASSERT_FALSE(large.stopped) << "a cancellation among 2,000: " << small.cancel << " s; among 64,000 over "
                                        << same << " times that, or setting up 2,000: " << small.setup
                                        << " s; 64,000 over " << 2 * kGrowthBound << " times that: each one scans";
            EXPECT_LT(large.setup, kGrowthBound * small.setup)
                << "setting up 2,000 targets: " << small.setup << " s, 64,000: " << large.setup << " s";
            EXPECT_LT(large.operations, same * small.operations)
                << "among 2,000: " << small.operations << " s, among 64,000: " << large.operations << " s";
        }
}
