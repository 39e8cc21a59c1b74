// The heap's give-back calls, taken over for GiveBackGate: malloc_trim and
// the allocator's purge (mallctl "arena.<i>.purge") wait at a live gate,
// then go on to the library that has them.
#include "give_back_gate.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool live = false;  // a gate is shut
    bool byWatchdog = false;
    int waiting = 0;    // calls at the gate
    int started = 0;    // calls so far
    int lastReturned = 0; // the latest of them (in starting order) returned
    int underWay = 0;     // started, not yet returned
    std::chrono::seconds watchdog{15};
};

// Never destroyed: a give-back thread may call in at exit.
State& state()
{
    static State* s = new State();
    return *s;
}

template <class Call>
auto throughGate(Call&& call)
{
    State& s = state();
    int number;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        number = ++s.started;
        ++s.underWay;
        if (s.live) {
            ++s.waiting;
            s.changed.notify_all();
            if (!s.changed.wait_for(lock, s.watchdog, [&] { return !s.live; })) {
                s.byWatchdog = true;
                s.live = false;
                s.changed.notify_all();
            }
            --s.waiting;
        }
    }
    auto result = call();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lastReturned = std::max(s.lastReturned, number);
    --s.underWay;
    s.changed.notify_all();
    return result;
}

using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);
using MallocTrim = int (*)(size_t);

bool isPurge(const char* name)
{
    const size_t n = std::strlen(name);
    return n >= 6 && std::strcmp(name + n - 6, ".purge") == 0;
}

} // namespace

extern "C" int mallctl(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen)
{
    static const auto next = reinterpret_cast<Mallctl>(dlsym(RTLD_NEXT, "mallctl"));
    if (!next)
        return ENOENT; // the C library's allocator: no such control
    if (!name || !isPurge(name))
        return next(name, oldp, oldlenp, newp, newlen);
    return throughGate([&] { return next(name, oldp, oldlenp, newp, newlen); });
}

extern "C" int malloc_trim(size_t pad)
{
    static const auto next = reinterpret_cast<MallocTrim>(dlsym(RTLD_NEXT, "malloc_trim"));
    return throughGate([&] { return next ? next(pad) : 0; });
}

GiveBackGate::GiveBackGate(std::chrono::seconds watchdog)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.live = true;
    s.byWatchdog = false;
    s.watchdog = watchdog;
}

GiveBackGate::~GiveBackGate() { open(); }

bool GiveBackGate::waitUntilHeld(std::chrono::milliseconds limit) const
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, limit, [&] { return s.waiting > 0 || s.byWatchdog; }) && !s.byWatchdog;
}

void GiveBackGate::open()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.live = false;
    s.changed.notify_all();
}

bool GiveBackGate::openedByWatchdog() const
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.byWatchdog;
}

int giveBacksSoFar()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.started;
}

bool giveBackSince(int soFar, std::chrono::milliseconds limit)
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, limit, [&] { return s.lastReturned > soFar; });
}

bool waitForGiveBacksUnderWay(std::chrono::milliseconds limit)
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, limit, [&] { return s.underWay == 0; });
}
