/* The allocator's settings, read by it at its first call (base/HeapPolicy.h).
 * A thread of its own hands pages left unused back to the system, so no
 * allocation or free of the program's threads does it; pages unused for ten
 * seconds go back by themselves, and a give-back hands back every free page
 * at once. Freed pages go straight back (MADV_DONTNEED), so resident memory
 * shows them gone. */
const char* malloc_conf = "background_thread:true,dirty_decay_ms:10000,muzzy_decay_ms:0";
