/* The allocator's settings, read by it at its first call (base/HeapPolicy.h).
 * A thread of its own hands pages left unused back to the system, so no
 * allocation or free of the program's threads does it; pages unused for ten
 * seconds go back by themselves, and a give-back hands back every free page
 * at once. Freed pages go straight back (MADV_DONTNEED), so resident memory
 * shows them gone. A request may be served from a free block up to 1,024
 * times its size (64 by default): a container that grows reuses what was
 * freed before instead of faulting fresh pages in. */
const char* malloc_conf =
    "background_thread:true,dirty_decay_ms:10000,muzzy_decay_ms:0,lg_extent_max_active_fit:10";
