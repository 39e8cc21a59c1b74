// The scheduler's timer object: runs by interval after a first delay, the
// count of repeats, the cancel when it runs out, and an aborted timer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Scheduler.h"
#include "base/Timer.h"

using cc::TimerTargetCallback;

namespace {

struct Recorder {
    std::vector<float> runs;
    TimerTargetCallback* timer = new TimerTargetCallback([this](float dt) { runs.push_back(dt); });
    ~Recorder() { timer->release(); }
};

} // namespace

TEST(TimerTest, RunsAfterItsDelayByIntervalUntilItsRepeatsAreDone)
{
    Recorder r;
    r.timer->setupTimerWithInterval(0.5f, 2, 0.25f);
    r.timer->update(0.1f); // the first update only starts the clock
    EXPECT_TRUE(r.runs.empty());
    r.timer->update(0.2f);
    EXPECT_TRUE(r.runs.empty()) << "before the delay";
    r.timer->update(0.1f);
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_FLOAT_EQ(r.runs[0], 0.25f) << "the delay run gets the delay";
    r.timer->update(1.0f); // 0.05 left over + 1.0: two intervals
    ASSERT_EQ(r.runs.size(), 3u);
    EXPECT_FLOAT_EQ(r.runs[2], 0.5f);
    EXPECT_TRUE(r.timer->isExhausted());
    EXPECT_TRUE(r.timer->isCancelled());
}

TEST(TimerTest, ForeverNeverRunsOutAndAbortStopsTheCatchUp)
{
    Recorder r;
    r.timer->setupTimerWithInterval(0.1f, cc::CC_REPEAT_FOREVER, 0.0f);
    r.timer->update(0.0f);
    r.timer->update(0.85f);
    EXPECT_EQ(r.runs.size(), 8u);
    EXPECT_FALSE(r.timer->isExhausted());
    r.timer->setAborted();
    EXPECT_TRUE(r.timer->isAborted());
    r.timer->update(1.0f);
    EXPECT_EQ(r.runs.size(), 8u) << "an aborted timer runs no more";
    r.timer->setupTimerWithInterval(0.0f, 0, 0.0f);
    EXPECT_FALSE(r.timer->isAborted()) << "a new setup clears the abort";
    r.timer->update(0.0f);
    r.timer->update(0.3f);
    ASSERT_EQ(r.runs.size(), 9u) << "a zero interval runs once per update";
    EXPECT_FLOAT_EQ(r.runs.back(), 0.3f);
    EXPECT_TRUE(r.timer->isExhausted());
}

// More intervals due in one update than the bound (an interval far shorter
// than the update): one run with all the time; up to the bound, one run per
// interval.
TEST(TimerTest, AnUpdateRunsABoundedNumberOfTimes)
{
    const struct {
        float interval, dt;
        std::vector<float> runs;
    } cases[] = {
        {0.1f, 0.85f, std::vector<float>(8, 0.1f)},
        {0.1f, 0.95f, {0.95f}},
        {1e-7f, 0.5f, {0.5f}},
        {1e-30f, 1.0f / 60, {1.0f / 60}},
        {1.0f, 1e30f, {1e30f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + " dt " + std::to_string(c.dt));
        Recorder r;
        r.timer->setupTimerWithInterval(c.interval, cc::CC_REPEAT_FOREVER, 0.0f);
        r.timer->update(0.0f);
        r.timer->update(c.dt);
        EXPECT_EQ(r.runs.size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size() && i < r.runs.size(); ++i)
            EXPECT_FLOAT_EQ(r.runs[i], c.runs[i]) << "run " << i;
    }
}

// Updates whose sum passes the largest float run the timer with finite times.
TEST(TimerTest, ElapsedTimeStaysFinite)
{
    Recorder r;
    r.timer->setupTimerWithInterval(1.0f, cc::CC_REPEAT_FOREVER, 3.3e38f);
    r.timer->update(0.0f);
    r.timer->update(2e38f);
    r.timer->update(2e38f);
    ASSERT_EQ(r.runs.size(), 2u);
    EXPECT_FLOAT_EQ(r.runs[0], 3.3e38f) << "the delay run";
    EXPECT_TRUE(std::isfinite(r.runs[1]));
}
