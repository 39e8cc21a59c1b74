#include "base/WorkerThreads.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Wake.h"

namespace cc {

namespace {

std::atomic<bool> s_ending{false};

struct Registry {
    std::mutex mutex;
    Wake lastingEnded; // woken by an ending worker, after the registry's lock
    size_t lastingRunning = 0;
    std::vector<std::thread> lastingOver; // lasting workers whose work is over, to join
    std::map<std::thread*, std::atomic<bool>*> owned;
    std::vector<std::atomic<bool>*> lastingStops; // of lasting workers running with a flag of their own
};

// Never destroyed (leaked on purpose): workers reach it while the exit
// handlers run.
Registry& registry()
{
    static Registry* const instance = new Registry();
    return *instance;
}

void endAtExit() { endWorkerThreads(); }

// Under the registry's lock. Exit handlers run in the reverse order of
// their registration, and a library first used by a worker (the checksum's
// crypto library) registers its own clean-up then: the handler is
// registered again with every thread or owner added, so that it runs before
// those, and before the destructors of the statics made since.
void ensureExitHandler(Registry&) { std::atexit(endAtExit); }

} // namespace

bool programEnding() { return s_ending.load(std::memory_order_acquire); }

void endWorkerThreads()
{
    s_ending.store(true, std::memory_order_release);
    Registry& workers = registry();
    std::vector<std::pair<std::thread*, std::atomic<bool>*>> owned;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        owned.assign(workers.owned.begin(), workers.owned.end());
    }
    for (auto& entry : owned)
        entry.second->store(true);
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        for (std::atomic<bool>* stop : workers.lastingStops)
            stop->store(true);
    }
    for (auto& entry : owned)
        if (entry.first->joinable())
            entry.first->join();
    std::vector<std::thread> over;
    {
        std::unique_lock<std::mutex> lock(workers.mutex);
        workers.lastingEnded.sleepUntil(lock, [&] { return workers.lastingRunning == 0; });
        over.swap(workers.lastingOver);
    }
    for (std::thread& thread : over)
        thread.join();
}

void startLastingWorker(std::function<void(const std::atomic<bool>& stop)> work)
{
    startLastingWorker(std::move(work), nullptr);
}

void startLastingWorker(std::function<void(const std::atomic<bool>& stop)> work,
                        std::shared_ptr<std::atomic<bool>> stop)
{
    Registry& workers = registry();
    std::lock_guard<std::mutex> lock(workers.mutex);
    ensureExitHandler(workers);
    ++workers.lastingRunning;
    if (stop) {
        workers.lastingStops.push_back(stop.get());
        if (programEnding())
            stop->store(true);
    }
    // The thread is handed to the registry when its work is over; it waits
    // for this lock, so it finds its std::thread made.
    auto self = std::make_shared<std::thread>();
    *self = std::thread([self, work = std::move(work), stop = std::move(stop)]() mutable {
        work(stop ? *stop : s_ending);
        work = nullptr; // what it held goes before its end is told
        Registry& workers = registry();
        std::vector<std::thread> earlier;
        {
            std::lock_guard<std::mutex> lock(workers.mutex);
            if (stop)
                workers.lastingStops.erase(
                    std::find(workers.lastingStops.begin(), workers.lastingStops.end(), stop.get()));
            earlier.swap(workers.lastingOver);
            workers.lastingOver.push_back(std::move(*self));
            --workers.lastingRunning;
        }
        workers.lastingEnded.wakeAll();
        // Their work is over: each join is at most their last instructions.
        for (std::thread& thread : earlier)
            thread.join();
    });
}

void addOwnedThread(std::thread& thread, std::atomic<bool>& stop)
{
    Registry& workers = registry();
    std::lock_guard<std::mutex> lock(workers.mutex);
    ensureExitHandler(workers);
    workers.owned[&thread] = &stop;
}

void removeOwnedThread(std::thread& thread)
{
    Registry& workers = registry();
    std::lock_guard<std::mutex> lock(workers.mutex);
    workers.owned.erase(&thread);
}

} // namespace cc
