// Bytes the program's allocations hold now: the allocator's own figure
// (the sanitizer's under AddressSanitizer), read in constant time.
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
#include <malloc.h>
#endif

inline size_t heldBytes()
{
#if DORVANE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
