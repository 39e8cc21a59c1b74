// The engine's gzip helpers for buffers in memory: the gzip test and
// inflation into a new buffer. Real, on zlib; the output size is capped by
// the caller.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace cc {

class ZipUtils {
public:
    // True when the buffer starts with the gzip magic bytes.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);

    // Inflates a gzip or zlib stream into a new malloc'd buffer stored in
    // *out (the caller frees it) and returns its size. Returns 0 and leaves
    // *out null when the stream is broken or inflates beyond maxOutLength
    // (an intact empty stream gives 0 with a buffer).
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                 size_t maxOutLength);
    // Inflates a zlib or gzip stream into the caller's buffer of outLength
    // bytes and returns the size it holds; -1 when the stream is broken or
    // inflates beyond the buffer.
    static ssize_t inflateMemoryInto(const unsigned char* in, ssize_t inLength, unsigned char* out,
                                     size_t outLength);
};

} // namespace cc
