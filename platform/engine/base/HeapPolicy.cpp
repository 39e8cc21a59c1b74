#include "base/HeapPolicy.h"

#include <malloc.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/Ref.h"

namespace cc {

namespace {

using AllocatorControl = int (*)(const char*, void*, size_t*, void*, size_t);

} // namespace
} // namespace cc

// The background allocator's control call; null where the program runs on
// the C library's allocator (a weak reference, so no failed lookup is left
// behind).
extern "C" int mallctl(const char*, void*, size_t*, void*, size_t) __attribute__((weak));

namespace cc {
namespace {

AllocatorControl allocatorControl() { return &mallctl; }

// True when the program runs on the background allocator (a test program
// may define the control call itself over the C library's allocator).
bool onBackgroundAllocator()
{
    static const bool answer = [] {
        unsigned arenas = 0;
        size_t size = sizeof(arenas);
        AllocatorControl control = allocatorControl();
        return control && control("arenas.narenas", &arenas, &size, nullptr, 0) == 0;
    }();
    return answer;
}

// Hands every free page of the heap back to the system. The background
// allocator purges each arena's unused pages (every arena: 4096) and takes
// no lock an allocation waits on for more than a page list's hand-over; the
// C library's trim, where that allocator is absent (the instrumented
// builds), walks each arena under its lock.
void givePagesBack()
{
    if (AllocatorControl control = allocatorControl())
        if (control("arena.4096.purge", nullptr, nullptr, nullptr, 0) == 0)
            return;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Free pages the heap keeps with no give-back asked; the give-back thread
// looks every kKeptFreeCheckSeconds and hands them back past this.
constexpr size_t kKeptFreeBytes = size_t(128) << 20;
constexpr int kKeptFreeCheckSeconds = 10;

// The free pages the background allocator keeps now; 0 under the C
// library's, which trims past its own threshold as it frees.
size_t keptFreeBytes()
{
    AllocatorControl control = allocatorControl();
    if (!control)
        return 0;
    uint64_t epoch = 1;
    size_t epochSize = sizeof(epoch);
    size_t pages = 0;
    size_t pagesSize = sizeof(pages);
    if (control("epoch", &epoch, &epochSize, &epoch, epochSize) != 0 ||
        control("stats.arenas.4096.pdirty", &pages, &pagesSize, nullptr, 0) != 0)
        return 0;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The thread that gives pages back, one give-back at a time; started on
// first use and never stopped. Its state is never destroyed, so a give-back
// under way at exit reads nothing freed. The main thread wakes it with a
// semaphore post, which never waits for it, and never waits for a
// give-back to end: one that is still under way at a frame's end only
// holds the next back.
class GiveBackThread {
public:
    static GiveBackThread& instance()
    {
        static GiveBackThread* thread = new GiveBackThread();
        return *thread;
    }
    bool busy() const { return _busy.load(std::memory_order_acquire); }
    void start()
    {
        _busy.store(true, std::memory_order_relaxed);
        sem_post(&_wake);
    }

private:
    GiveBackThread()
    {
        sem_init(&_wake, 0, 0);
        std::thread([this] { run(); }).detach();
    }
    void run()
    {
        for (;;) {
            timespec deadline;
            clock_gettime(CLOCK_REALTIME, &deadline);
            deadline.tv_sec += kKeptFreeCheckSeconds;
            int waited;
            while ((waited = sem_timedwait(&_wake, &deadline)) != 0 && errno == EINTR) {
            }
            if (waited == 0 || keptFreeBytes() > kKeptFreeBytes)
                givePagesBack();
            _busy.store(false, std::memory_order_release);
        }
    }

    sem_t _wake;
    std::atomic<bool> _busy{false};
};

// Main thread only.
struct Policy {
    bool asked = false;     // an ask not yet served
    uint32_t firstAsk = 0;  // frames of the first and the last of them
    uint32_t lastAsk = 0;
    size_t askedBytes = 0;  // let go since the last give-back started
    bool given = false;
    uint32_t givenIn = 0;   // frame whose end started the last give-back
    bool ticking = false;   // a FrameEnd waits in the frame's pool
};

Policy& policy()
{
    static Policy state;
    return state;
}

// Let go by the frame's pool: runs at each frame's end while an ask waits.
class FrameEnd : public Ref {
public:
    ~FrameEnd() override
    {
        Policy& p = policy();
        p.ticking = false;
        const uint32_t frame = currentFrame();
        if (p.asked && frame - p.firstAsk >= 2 &&
            (!p.given || frame - p.givenIn >= kGiveBackFrames || p.askedBytes >= kGiveBackBytes) &&
            !GiveBackThread::instance().busy()) {
            // Asks of this frame and the one before wait for the next.
            p.asked = frame - p.lastAsk < 2;
            p.firstAsk = p.lastAsk;
            p.given = true;
            p.givenIn = frame;
            p.askedBytes = 0;
            GiveBackThread::instance().start();
        }
        if (p.asked)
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

void keepFreedHeap()
{
    GiveBackThread::instance();
    if (onBackgroundAllocator())
        return;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc."))
        return;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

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
