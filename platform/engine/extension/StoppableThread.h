// A worker thread of an updater: its work reads `stop` between pieces, and
// the thread is stopped and joined when this goes, or at the program's end
// if that comes first (base/WorkerThreads.h). Where it sits beside the
// state its work reads, it is declared last, so it is joined before that
// state goes. Made, started and destroyed on the main thread.
#pragma once

#include <atomic>
#include <thread>

#include "base/WorkerThreads.h"

namespace cc::extension {

struct StoppableThread {
    std::thread thread;
    std::atomic<bool> stop{false};

    StoppableThread() { addOwnedThread(thread, stop); }
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;
    ~StoppableThread()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        removeOwnedThread(thread);
    }
};

} // namespace cc::extension
