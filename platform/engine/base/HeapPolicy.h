// The program's heap policy. The GL driver allocates and frees its per-draw
// vertex storage on every flush, and loaders free large blocks as they go;
// an allocator that handed each free back to the kernel would have the next
// use fault it in again. The program runs on an allocator that keeps freed
// pages until a give-back (cmake/allocator_settings.c); the give-back thread
// also looks every ten seconds and hands them back once over 128 MiB. Under the C library's allocator (the
// instrumented builds) keepFreedHeap keeps freed memory in the heap up to a
// bound instead, and GLIBC_TUNABLES naming a malloc setting wins over it.
// What a large release frees (a font, a big texture, an atlas page) is given
// back sooner with giveBackFreedHeap.
// Cost: a give-back hands every free page of the heap to the kernel on the
// give-back thread (2 to 7 ms for 16 MB, 25 to 70 ms for 200 MB here, on a
// loaded machine), taking no lock an allocation of the main thread waits
// on for more than a page list's hand-over; the main thread posts a
// semaphore and never waits for it. The pages the program then uses again
// fault back in (2 to 5 ms of the next frames here). It starts at most once every kGiveBackFrames frames unless
// kGiveBackBytes were let go since the last one, so a texture made and
// dropped each frame costs the frame next to nothing of it. End: the thread
// lives as long as the process; what a release frees is handed back by a
// give-back started within kGiveBackWithin frames (sooner when releases are
// large), gone once that give-back has run.
#pragma once

#include <cstddef>

namespace cc {

// Sets the heap's policy and starts the give-back thread (its ten-second
// look at the free pages kept); the program's start calls it.
void keepFreedHeap();

// Frames between two give-backs, unless this much was let go meanwhile.
constexpr unsigned kGiveBackFrames = 120;
constexpr size_t kGiveBackBytes = size_t(16) << 20;
// A give-back that hands back what a release frees starts by the end of
// this frame after the one that let it go.
constexpr unsigned kGiveBackWithin = kGiveBackFrames + 2;

// Asks for the heap's free pages to go back to the system (main thread
// only). A give-back starts at a frame's end at least two frames after the
// frame of an ask (the GL driver frees a deleted texture's storage once the
// frames that drew it are done) and kGiveBackFrames after the last
// give-back started, or once the asks since it name kGiveBackBytes; it runs
// on the give-back thread, and no frame waits for it: while one is still
// under way at a frame's end, the next waits for a later frame's end. Asks
// of the last two frames wait for the next one. `bytes`: about what the
// release let go.
void giveBackFreedHeap(size_t bytes);

} // namespace cc
