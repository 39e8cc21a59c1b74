// Bytes the program's allocations hold now: the allocator's own figure
// (the sanitizer's under AddressSanitizer).
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORVANE_ASAN 1
#endif
#endif
#if DORVANE_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include "heap_state.h"
#endif

inline size_t heldBytes()
{
#if DORVANE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return heapBytesInUse();
#endif
}
