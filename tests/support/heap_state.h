// The heap as a memory test reads it, under whichever allocator the program
// runs on: the background-purging one (base/HeapPolicy.h), or the C
// library's (the instrumented builds).
#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdint>

// The background allocator's control call, null under the C library's.
extern "C" int mallctl(const char*, void*, size_t*, void*, size_t) __attribute__((weak));

namespace heap_state {

using Control = int (*)(const char*, void*, size_t*, void*, size_t);

inline Control control() { return &mallctl; }

} // namespace heap_state

// Hands every free page of the heap back to the system now, on the calling
// thread, so that resident memory shows what the program holds. The blocks
// the calling thread freed and keeps for its next allocations (its cache)
// are let go first: they would otherwise keep their pages until the cache
// lets them go later, and resident memory would fall after the reading.
inline void giveFreePagesBackNow()
{
    if (heap_state::Control control = heap_state::control()) {
        control("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
        if (control("arena.4096.purge", nullptr, nullptr, nullptr, 0) == 0)
            return;
    }
    malloc_trim(0);
}

// Bytes the program's allocations hold now (the allocator's own figure,
// refreshed at the call).
inline size_t heapBytesInUse()
{
    if (heap_state::Control control = heap_state::control()) {
        uint64_t epoch = 1;
        size_t epochSize = sizeof(epoch);
        size_t allocated = 0;
        size_t allocatedSize = sizeof(allocated);
        if (control("epoch", &epoch, &epochSize, &epoch, epochSize) == 0 &&
            control("stats.allocated", &allocated, &allocatedSize, nullptr, 0) == 0)
            return allocated;
    }
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// True when the program runs on the background allocator (not the C
// library's, as in the instrumented builds).
inline bool heapHasBackgroundAllocator()
{
    heap_state::Control control = heap_state::control();
    unsigned arenas = 0;
    size_t size = sizeof(arenas);
    return control && control("arenas.narenas", &arenas, &size, nullptr, 0) == 0;
}
