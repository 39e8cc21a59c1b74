// The minimum average rate of a download as the docs give it, 16 KiB a
// second over the last 45 s, on a clock the test moves: when a transfer of
// each shape is first judged too slow.
#include "network/RateWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace {

using cc::network::RateWindow;
using Clock = RateWindow::Clock;

constexpr int64_t kKiB = 1024;

// Seconds from the start until the window first finds the transfer too slow,
// or -1 when it runs 300 s; `total(t)` is what has arrived at t, read every
// 250 ms as curl's progress calls would.
double failsAfter(const std::function<int64_t(double)>& total)
{
    const Clock::time_point start{};
    RateWindow window(16 * kKiB, std::chrono::seconds(45), start);
    for (int step = 1; step <= 1200; ++step) {
        const double t = step * 0.25;
        if (window.tooSlow(start + std::chrono::milliseconds(step * 250), total(t)))
            return t;
    }
    return -1;
}

TEST(RateWindow, ABurstBuysAtMostTheWindow)
{
    const struct {
        const char* shape;
        std::function<int64_t(double)> total;
        double earliest, latest;  // -1: never fails
    } cases[] = {
        {"steady 17 KiB/s", [](double t) { return int64_t(t * 17 * kKiB); }, -1, -1},
        {"steady 15 KiB/s", [](double t) { return int64_t(t * 15 * kKiB); }, 45, 45},
        {"nothing at all", [](double) { return int64_t(0); }, 45, 45},
        {"96 KiB at once every 44 s", [](double t) { return int64_t(1 + t / 44) * 96 * kKiB; }, 45, 45},
        {"4 MiB at once, then 2 bytes a second",
         [](double t) { return 4096 * kKiB + int64_t(2 * t); }, 45.25, 45.5},
        {"1 GiB at once, then nothing", [](double) { return int64_t(1) << 30; }, 45.25, 45.5},
        {"steady 32 KiB/s for 100 s, then nothing",
         [](double t) { return int64_t((t < 100 ? t : 100) * 32 * kKiB); }, 122.5, 123},
        // 16 KiB times 45 is 720 KiB: one burst in each window, just over or under.
        {"721 KiB at once every 44 s", [](double t) { return int64_t(1 + t / 44) * 721 * kKiB; }, -1, -1},
        {"719 KiB at once every 44 s", [](double t) { return int64_t(1 + t / 44) * 719 * kKiB; }, 45.25, 45.25},
    };
    for (const auto& c : cases) {
        const double failed = failsAfter(c.total);
        if (c.earliest < 0) {
            EXPECT_EQ(failed, -1) << c.shape;
        } else {
            EXPECT_GE(failed, c.earliest) << c.shape;
            EXPECT_LE(failed, c.latest) << c.shape;
        }
    }
}

} // namespace
