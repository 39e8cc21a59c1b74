// ZIP reading: end-of-directory record, central directory, local headers;
// deflated entries through zlib. Every offset is checked against the buffer.
#include "base/ZipFile.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

uint32_t u16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t u32(const unsigned char* p) { return u16(p) | u16(p + 2) << 16; }

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// Deflate's largest expansion: 258 bytes out of a 2-bit code, plus slack.
constexpr uint64_t kMaxDeflateRatio = 1032;

} // namespace

ZipFile* ZipFile::createWithBuffer(const void* buffer, long size)
{
    if (!buffer || size <= 0)
        return nullptr;
    auto* zip = new ZipFile();
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    zip->_data.assign(bytes, bytes + size);
    if (!zip->readDirectory()) {
        delete zip;
        return nullptr;
    }
    return zip;
}

bool ZipFile::readDirectory()
{
    const size_t n = _data.size();
    if (n < 22)
        return false;
    size_t end = n - 22;
    const size_t lowest = n > 22 + 65535 ? n - 22 - 65535 : 0;
    while (u32(&_data[end]) != kEndSignature) {
        if (end == lowest)
            return false;
        --end;
    }
    const uint32_t count = u16(&_data[end + 10]);
    size_t at = u32(&_data[end + 16]);
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > n || u32(&_data[at]) != kCentralSignature)
            return false;
        const unsigned char* h = &_data[at];
        Entry entry{static_cast<uint16_t>(u16(h + 10)), u32(h + 20), u32(h + 24), u32(h + 42)};
        const size_t nameLength = u16(h + 28), extra = u16(h + 30), comment = u16(h + 32);
        if (at + 46 + nameLength > n)
            return false;
        std::string name(reinterpret_cast<const char*>(h + 46), nameLength);
        if (!_entries.count(name))
            _names.push_back(name);
        _entries[name] = entry;
        at += 46 + nameLength + extra + comment;
    }
    return true;
}

std::string ZipFile::getFirstFilename()
{
    _next = 0;
    return getNextFilename();
}

std::string ZipFile::getNextFilename()
{
    return _next < _names.size() ? _names[_next++] : std::string();
}

unsigned char* ZipFile::getFileData(const std::string& name, long* size)
{
    if (size)
        *size = 0;
    auto it = _entries.find(name);
    if (it == _entries.end())
        return nullptr;
    const Entry& e = it->second;
    const size_t n = _data.size();
    if (size_t(e.localHeader) + 30 > n || u32(&_data[e.localHeader]) != kLocalSignature)
        return nullptr;
    const size_t start = size_t(e.localHeader) + 30 + u16(&_data[e.localHeader + 26]) + u16(&_data[e.localHeader + 28]);
    if (start > n || e.compressedSize > n - start)
        return nullptr;

    // The declared size is believed only as far as the entry's bytes can
    // hold it: a stored entry is its bytes, and deflate cannot expand more
    // than kMaxDeflateRatio times.
    if (e.method == 0 ? e.compressedSize != e.size
                      : uint64_t(e.size) > uint64_t(e.compressedSize) * kMaxDeflateRatio)
        return nullptr;
    auto* out = static_cast<unsigned char*>(std::malloc(e.size ? e.size : 1));
    if (!out)
        return nullptr;
    if (e.method == 0) {
        std::memcpy(out, &_data[start], e.size);
    } else if (e.method == Z_DEFLATED) {
        z_stream zs{};
        zs.next_in = &_data[start];
        zs.avail_in = e.compressedSize;
        zs.next_out = out;
        zs.avail_out = e.size;
        const bool ok = inflateInit2(&zs, -MAX_WBITS) == Z_OK && inflate(&zs, Z_FINISH) == Z_STREAM_END &&
                        zs.total_out == e.size;
        inflateEnd(&zs);
        if (!ok) {
            std::free(out);
            return nullptr;
        }
    } else {
        std::free(out);
        return nullptr;
    }
    if (size)
        *size = static_cast<long>(e.size);
    return out;
}

} // namespace cc
