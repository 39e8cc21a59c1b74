// A worker thread of an updater: its work reads `stop` between pieces, and
// the thread is stopped and joined when this goes. Where it sits beside the
// state its work reads, it is declared last, so it is joined before that
// state goes.
#pragma once

#include <atomic>
#include <thread>

namespace cc::extension {

struct StoppableThread {
    std::thread thread;
    std::atomic<bool> stop{false};

    StoppableThread() = default;
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;
    ~StoppableThread()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

} // namespace cc::extension
