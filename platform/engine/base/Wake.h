// A wake one thread gives another that may sleep on it: a count and a futex.
// The waker adds one to the count and, only when a thread sleeps on it, makes
// one futex wake system call; it never waits for the thread it wakes, nor
// takes a lock (a condition variable's signal can wait until an earlier woken
// waiter has run, so a main thread that signals waits for a worker with no
// processor).
//
// A sleeper reads a ticket, checks what it waits for, and sleeps on the
// ticket: a wake given after the ticket was read makes the sleep return at
// once, so none is lost. Wakes are not counted up: many wakes before a sleep
// make one return; the sleeper checks its state again after each.
//
// Cost: a wake is an atomic add and an atomic read, plus one system call
// when a thread sleeps; 8 bytes a Wake. End: it holds nothing; a Wake must
// outlive the threads that sleep on it.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <mutex>

namespace cc {

class Wake {
public:
    using Clock = std::chrono::steady_clock;

    // Read before checking what is waited for.
    uint32_t ticket() const { return _count.load(std::memory_order_seq_cst); }

    // Wakes one thread that sleeps on an older ticket; every thread whose
    // ticket is older than this wake returns from its next sleep at once.
    void wakeOne() { wake(1); }
    // Wakes every thread that sleeps on an older ticket.
    void wakeAll() { wake(INT_MAX); }

    // Sleeps until a wake after `ticket` (at once when there was one), a
    // signal, or `deadline`; the caller checks its state again.
    void sleep(uint32_t ticket, Clock::time_point deadline = Clock::time_point::max())
    {
        timespec relative{};
        const timespec* limit = nullptr;
        if (deadline != Clock::time_point::max()) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return;
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            relative.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
            relative.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
            limit = &relative;
        }
        _sleepers.fetch_add(1, std::memory_order_seq_cst);
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&_count), FUTEX_WAIT_PRIVATE, ticket, limit, nullptr, 0);
        _sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }

    // Under `lock` (which guards what `ready` reads): sleeps with the lock
    // let go until `ready()` holds, or `deadline`; `ready()` at the end. The
    // waker changes that state under the lock and wakes after letting it go.
    template <class Ready>
    bool sleepUntil(std::unique_lock<std::mutex>& lock, Ready ready,
                    Clock::time_point deadline = Clock::time_point::max())
    {
        for (;;) {
            const uint32_t seen = ticket();
            if (ready())
                return true;
            if (Clock::now() >= deadline)
                return false;
            lock.unlock();
            sleep(seen, deadline);
            lock.lock();
        }
    }

private:
    void wake(int threads)
    {
        _count.fetch_add(1, std::memory_order_seq_cst);
        if (_sleepers.load(std::memory_order_seq_cst) > 0)
            ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&_count), FUTEX_WAKE_PRIVATE, threads, nullptr, nullptr,
                      0);
    }

    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word is the count itself");
    std::atomic<uint32_t> _count{0};
    std::atomic<uint32_t> _sleepers{0};
};

} // namespace cc
