// The program's heap policy. The GL driver allocates and frees its per-draw
// vertex storage on every flush, and loaders free large blocks as they go;
// with the allocator's default policy each free hands the heap top (or the
// block's own mapping) back to the kernel and the next use faults it in
// again. keepFreedHeap keeps freed memory in the heap up to a bound instead.
// GLIBC_TUNABLES naming a malloc setting wins over it. What such a large
// release frees (a font, a big texture, an atlas page) is given back with
// giveBackFreedHeap.
// Cost: a give-back walks the heap and hands its free pages to the kernel
// (1 to 8 ms here), and the pages the program then uses again fault back in
// (2 to 5 ms of the next frames here): it runs on a thread of its own, at
// most once every kGiveBackFrames frames unless kGiveBackBytes were let go
// since the last one, so a texture made and dropped each frame costs the
// frame next to nothing of it, and what a release frees is back with the
// system within kGiveBackWithin frames (sooner when releases are large).
#pragma once

#include <cstddef>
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

// Frames between two give-backs, unless this much was let go meanwhile.
constexpr unsigned kGiveBackFrames = 120;
constexpr size_t kGiveBackBytes = size_t(16) << 20;
// What a release frees is back with the system by the end of this frame
// after the one that let it go.
constexpr unsigned kGiveBackWithin = kGiveBackFrames + 2;

// Asks for the heap's free pages to go back to the system (main thread
// only). A give-back starts at a frame's end at least two frames after the
// frame of an ask (the GL driver frees a deleted texture's storage once the
// frames that drew it are done) and kGiveBackFrames after the last
// give-back started, or once the asks since it name kGiveBackBytes; it runs
// on the give-back thread and is over by the end of the next frame. Asks of
// the last two frames wait for the next one. `bytes`: about what the
// release let go.
void giveBackFreedHeap(size_t bytes);

} // namespace cc
