#include "base/HeapPolicy.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/Ref.h"

namespace cc {

namespace {

void trimHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The thread that gives pages back, one give-back at a time; started on
// first use and never stopped. Its state is never destroyed, so a give-back
// under way at exit reads nothing freed. The trim holds each arena's lock
// while it walks it, and a main-thread allocation meanwhile waits for it:
// measured with a give-back every 30 frames, the main thread's frames took
// less wall time than with the trim run on it (and 7 ms less CPU a
// give-back).
class GiveBackThread {
public:
    static GiveBackThread& instance()
    {
        static GiveBackThread* thread = new GiveBackThread();
        return *thread;
    }
    void start()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _due = true;
        _wake.notify_one();
    }
    void waitUntilDone()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _done.wait(lock, [&] { return !_due && !_running; });
    }

private:
    GiveBackThread() { std::thread([this] { run(); }).detach(); }
    void run()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [&] { return _due; });
            _due = false;
            _running = true;
            lock.unlock();
            trimHeap();
            lock.lock();
            _running = false;
            _done.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake, _done;
    bool _due = false, _running = false;
};

// Main thread only.
struct Policy {
    bool asked = false;     // an ask not yet served
    uint32_t firstAsk = 0;  // frames of the first and the last of them
    uint32_t lastAsk = 0;
    size_t askedBytes = 0;  // let go since the last give-back started
    bool given = false;
    uint32_t givenIn = 0;   // frame whose end started the last give-back
    bool running = false;   // started at the last frame's end
    bool ticking = false;   // a FrameEnd waits in the frame's pool
};

Policy& policy()
{
    static Policy state;
    return state;
}

// Let go by the frame's pool: runs at each frame's end while an ask waits
// or a give-back runs.
class FrameEnd : public Ref {
public:
    ~FrameEnd() override
    {
        Policy& p = policy();
        p.ticking = false;
        if (p.running) {
            GiveBackThread::instance().waitUntilDone();
            p.running = false;
        }
        const uint32_t frame = currentFrame();
        if (p.asked && frame - p.firstAsk >= 2 &&
            (!p.given || frame - p.givenIn >= kGiveBackFrames || p.askedBytes >= kGiveBackBytes)) {
            // Asks of this frame and the one before wait for the next.
            p.asked = frame - p.lastAsk < 2;
            p.firstAsk = p.lastAsk;
            p.given = true;
            p.givenIn = frame;
            p.askedBytes = 0;
            p.running = true;
            GiveBackThread::instance().start();
        }
        if (p.asked || p.running)
            tick();
    }
    static void tick()
    {
        Policy& p = policy();
        if (p.ticking)
            return;
        p.ticking = true;
        (new FrameEnd())->autorelease();
    }
};

} // namespace

void giveBackFreedHeap(size_t bytes)
{
    Policy& p = policy();
    p.askedBytes += bytes;
    const uint32_t frame = currentFrame();
    if (!p.asked)
        p.firstAsk = frame;
    p.asked = true;
    p.lastAsk = frame;
    FrameEnd::tick();
}

} // namespace cc
