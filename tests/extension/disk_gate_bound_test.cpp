// The disk gate's bound on the frame: a call on the gate's thread that waits
// for a held worker three seconds and then answers is caught while it waits
// (the gate opens, long before its 15 s watchdog), and a thread that only
// sleeps between frames while the worker is held is not.
#include "disk_gate.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

TEST(DiskGateBoundTest, ACallThatWaitsSecondsForAHeldWorkerIsCaught)
{
    struct Case {
        const char* maker;
        bool waitsForTheWorker;
    } cases[] = {
        {"waits for the held worker, at most 3 s, then answers", true},
        {"sleeps between frames for 1 s", false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        DiskGate gate(folder.path());
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::thread worker([&] {
            ::mkdir((folder.path() + "/made").c_str(), 0700); // held at the gate
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            changed.notify_all();
        });
        ASSERT_TRUE(gate.waitUntilHeld()) << "the worker never reached the gate";
        if (c.waitsForTheWorker) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(3), [&] { return done; });
        } else {
            for (int frame = 0; frame < 60; ++frame)
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        const bool caught = gate.openedByWatchdog();
        const std::string why = gate.whyOpened();
        gate.open();
        worker.join();
        EXPECT_EQ(caught, c.waitsForTheWorker) << c.maker << (why.empty() ? "" : ": ") << why;
    }
}
