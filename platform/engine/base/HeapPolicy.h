// The program's heap policy. The GL driver allocates and frees its per-draw
// vertex storage on every flush, and loaders free large blocks as they go;
// with the allocator's default policy each free hands the heap top (or the
// block's own mapping) back to the kernel and the next use faults it in
// again. keepFreedHeap keeps freed memory in the heap up to a bound instead.
// GLIBC_TUNABLES naming a malloc setting wins over it. What such a large
// release frees (a font, a big texture) is given back with giveBackFreedHeap:
// a walk of the heap, at most once a frame.
#pragma once

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace cc {

inline void keepFreedHeap()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc."))
        return;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

// Returns the heap's free pages to the system: now, or when the frame's pool
// lets go, this frame and the next (freed pages would otherwise stay
// resident in the heap).
void giveBackFreedHeap();
void giveBackFreedHeapAtFrameEnd();

} // namespace cc
