/*
 * Works on compressed data held whole in memory, through zlib. One path inflates into a malloc'd
 * buffer that grows up to the caller's cap, the other fills a buffer the caller owns in one call.
 * Each call sets up and ends its own zlib stream, so nothing is shared between calls. Failure is 0
 * on the first path and -1 on the second.
 */
#include "base/ZipUtils.h"

#include <zlib.h>

#include <cstdlib>
#include <limits>

namespace cc {

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len)
{
    return buffer && len >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                size_t maxOutLength)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!in || inLength <= 0 || maxOutLength == 0)
        return 0;

    z_stream stream{};
    // 15 window bits + 32: gzip or zlib header, detected.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = uInt(inLength);

    size_t capacity = 0;
    size_t size = 0;
    unsigned char* buffer = nullptr;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (size == capacity) {
            if (capacity >= maxOutLength) {
                status = Z_BUF_ERROR;
                break;
            }
            // Starts at four times the input plus 256 and doubles from there: 100 bytes in give
            // 656, then 1312, cut to maxOutLength.
            size_t next = capacity ? capacity * 2 : size_t(inLength) * 4 + 256;
            if (next > maxOutLength)
                next = maxOutLength;
            // Kept apart from buffer because a failed realloc leaves the old block allocated, and
            // it must still be freed below.
            auto* grown = static_cast<unsigned char*>(std::realloc(buffer, next));
            if (!grown) {
                status = Z_MEM_ERROR;
                break;
            }
            buffer = grown;
            capacity = next;
        }
        stream.next_out = buffer + size;
        stream.avail_out = uInt(capacity - size);
        status = inflate(&stream, Z_NO_FLUSH);
        size = capacity - stream.avail_out;
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        // Status stays Z_OK here, which the check after the loop counts as failure.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break; // truncated input
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return ssize_t(size);
}

ssize_t ZipUtils::inflateMemoryInto(const unsigned char* in, ssize_t inLength, unsigned char* out,
                                    size_t outLength)
{
    if (!in || inLength <= 0 || !out || outLength > size_t(std::numeric_limits<uInt>::max()))
        return -1;
    z_stream stream{};
    // 15 window bits + 32: gzip or zlib header, detected.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return -1;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = uInt(inLength);
    stream.next_out = out;
    stream.avail_out = uInt(outLength);
    // Z_FINISH expects the whole stream in this one call, so short input or a full buffer ends
    // without Z_STREAM_END; out may then be partly written.
    const int status = inflate(&stream, Z_FINISH);
    const size_t size = outLength - stream.avail_out;
    inflateEnd(&stream);
    return status == Z_STREAM_END ? ssize_t(size) : -1;
}

} // namespace cc
