/* The allocator's settings, read by it at its first call (base/HeapPolicy.h).
 * Freed pages stay in the heap for the next allocations until a give-back
 * hands them back (dirty_decay_ms:-1): a decay of any length hands back
 * pages the GL driver takes again every frame, and the frame faults them in
 * anew (2.7 million faults and twice the main thread's time a frame at
 * 16,000 sprites). No background thread: it is woken by a condition
 * variable from the thread that frees, which can wait for it. A give-back
 * hands back every free page at once (MADV_DONTNEED), so resident memory
 * shows them gone. A request may be served from a free block up to 1,024
 * times its size (64 by default): a container that grows reuses what was
 * freed before instead of faulting fresh pages in. */
const char* malloc_conf = "background_thread:false,dirty_decay_ms:-1,muzzy_decay_ms:0,lg_extent_max_active_fit:10";
