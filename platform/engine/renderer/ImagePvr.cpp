// PVR textures (version 2 and 3 headers) with uncompressed pixels, and the
// "CCZ!" and gzip wrappers around any picture. Every size a header declares
// is checked against the caps and the bytes present before any allocation.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "renderer/ImageFormats.h"

namespace cc {
namespace image_formats {

namespace {

// The uncompressed layouts read, each widened to RGBA or RGB.
enum class Layout { RGBA8888, BGRA8888, RGBA4444, RGBA5551, RGB565, RGB888, A8, I8, AI88 };

struct LayoutInfo {
    Layout layout;
    const char* name;
    unsigned bytes;
    bool alpha;
};

const LayoutInfo kLayouts[] = {
    {Layout::RGBA8888, "RGBA8888", 4, true}, {Layout::BGRA8888, "BGRA8888", 4, true},
    {Layout::RGBA4444, "RGBA4444", 2, true}, {Layout::RGBA5551, "RGBA5551", 2, true},
    {Layout::RGB565, "RGB565", 2, false},    {Layout::RGB888, "RGB888", 3, false},
    {Layout::A8, "A8", 1, true},             {Layout::I8, "I8", 1, false},
    {Layout::AI88, "AI88", 2, true},
};

const LayoutInfo& infoOf(Layout layout) { return kLayouts[static_cast<int>(layout)]; }

unsigned char widen(unsigned value, unsigned bits) { return static_cast<unsigned char>(value * 255 / ((1u << bits) - 1)); }

// One pixel of the layout as RGBA.
void toRgba(Layout layout, const unsigned char* p, unsigned char* out)
{
    switch (layout) {
    case Layout::RGBA8888: std::memcpy(out, p, 4); break;
    case Layout::BGRA8888: out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3]; break;
    case Layout::RGBA4444: {
        const unsigned v = le16(p);
        out[0] = widen(v >> 12, 4), out[1] = widen(v >> 8 & 15, 4), out[2] = widen(v >> 4 & 15, 4);
        out[3] = widen(v & 15, 4);
        break;
    }
    case Layout::RGBA5551: {
        const unsigned v = le16(p);
        out[0] = widen(v >> 11, 5), out[1] = widen(v >> 6 & 31, 5), out[2] = widen(v >> 1 & 31, 5);
        out[3] = (v & 1) ? 255 : 0;
        break;
    }
    case Layout::RGB565: {
        const unsigned v = le16(p);
        out[0] = widen(v >> 11, 5), out[1] = widen(v >> 5 & 63, 6), out[2] = widen(v & 31, 5), out[3] = 255;
        break;
    }
    case Layout::RGB888: out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255; break;
    case Layout::A8: out[0] = out[1] = out[2] = 0, out[3] = p[0]; break;
    case Layout::I8: out[0] = out[1] = out[2] = p[0], out[3] = 255; break;
    case Layout::AI88: out[0] = out[1] = out[2] = p[0], out[3] = p[1]; break;
    }
}

// What a header says, in the terms both versions share.
struct PvrHeader {
    int64_t width = 0;
    int64_t height = 0;
    int64_t levels = 1;
    uint64_t dataOffset = 0;
    Layout layout = Layout::RGBA8888;
    bool premultiplied = false;
};

// Version 2: a 52-byte header ending in the tag "PVR!"; the low byte of the
// flags names the pixel type.
bool readV2(const unsigned char* data, size_t size, PvrHeader& header, std::string& reason)
{
    const uint32_t headerLength = le32(data), flags = le32(data + 16), surfaces = le32(data + 48);
    const unsigned type = flags & 0xff;
    struct Type {
        unsigned code;
        const char* name;
        int layout; // -1: compressed, not read
    };
    static const Type kTypes[] = {
        {0x10, "RGBA4444", static_cast<int>(Layout::RGBA4444)},
        {0x11, "RGBA5551", static_cast<int>(Layout::RGBA5551)},
        {0x12, "RGBA8888", static_cast<int>(Layout::RGBA8888)},
        {0x13, "RGB565", static_cast<int>(Layout::RGB565)},
        {0x15, "RGB888", static_cast<int>(Layout::RGB888)},
        {0x16, "I8", static_cast<int>(Layout::I8)},
        {0x17, "AI88", static_cast<int>(Layout::AI88)},
        {0x18, "PVRTC2", -1},
        {0x19, "PVRTC4", -1},
        {0x1a, "BGRA8888", static_cast<int>(Layout::BGRA8888)},
        {0x1b, "A8", static_cast<int>(Layout::A8)},
        {0x36, "ETC1", -1},
    };
    const Type* found = nullptr;
    for (const Type& t : kTypes)
        if (t.code == type)
            found = &t;
    if (!found) {
        reason = "PVR: pixel type " + std::to_string(type) + " is not read";
        return false;
    }
    if (found->layout < 0) {
        reason = std::string("PVR: compressed pixel format ") + found->name + " is not read by this GL context";
        return false;
    }
    if (headerLength != 52 || surfaces > 1 || (flags & 0x1000) != 0) {
        reason = "PVR: only a single 2D surface with a 52-byte header is read";
        return false;
    }
    header.height = le32(data + 4);
    header.width = le32(data + 8);
    header.levels = (flags & 0x100) ? int64_t(le32(data + 12)) + 1 : 1;
    header.dataOffset = headerLength;
    header.layout = static_cast<Layout>(found->layout);
    header.premultiplied = Image::isPVRImagesHavePremultipliedAlpha();
    (void)size;
    return true;
}

// Version 3: "PVR\3", flags (2: premultiplied), a 64-bit pixel format (the
// channel names in the low four bytes and their bits in the high four, or a
// compressed format's number when the high four are zero), then the sizes.
bool readV3(const unsigned char* data, size_t size, PvrHeader& header, std::string& reason)
{
    const uint32_t flags = le32(data + 4);
    const uint32_t low = le32(data + 8), high = le32(data + 12);
    if (high == 0) {
        static const char* const kCompressed[] = {"PVRTC 2bpp RGB", "PVRTC 2bpp RGBA", "PVRTC 4bpp RGB",
                                                  "PVRTC 4bpp RGBA", "PVRTC-II 2bpp", "PVRTC-II 4bpp", "ETC1",
                                                  "DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
        const std::string name = low < sizeof kCompressed / sizeof *kCompressed
                                     ? kCompressed[low]
                                     : (low >= 22 && low <= 25 ? "ETC2" : "number " + std::to_string(low));
        reason = "PVR: compressed pixel format " + name + " is not read by this GL context";
        return false;
    }
    struct Channels {
        char names[5];
        uint32_t bits;
        Layout layout;
    };
    // Bits of each channel, first channel in the lowest byte.
    static const Channels kChannels[] = {
        {"rgba", 0x08080808, Layout::RGBA8888}, {"bgra", 0x08080808, Layout::BGRA8888},
        {"rgba", 0x04040404, Layout::RGBA4444}, {"rgba", 0x01050505, Layout::RGBA5551},
        {"rgb", 0x00050605, Layout::RGB565},    {"rgb", 0x00080808, Layout::RGB888},
        {"a", 0x00000008, Layout::A8},          {"l", 0x00000008, Layout::I8},
        {"i", 0x00000008, Layout::I8},          {"la", 0x00000808, Layout::AI88},
    };
    const Channels* found = nullptr;
    for (const Channels& c : kChannels) {
        unsigned char names[4] = {};
        std::memcpy(names, c.names, std::strlen(c.names));
        if (le32(names) == low && c.bits == high)
            found = &c;
    }
    if (!found) {
        std::string channels;
        for (int i = 0; i < 4; ++i) {
            const unsigned char name = static_cast<unsigned char>(low >> (8 * i));
            const unsigned bits = high >> (8 * i) & 0xff;
            if (name >= 'a' && name <= 'z')
                channels += static_cast<char>(name) + std::to_string(bits);
        }
        reason = "PVR: pixel format " + (channels.empty() ? std::string("?") : channels) + " is not read";
        return false;
    }
    const uint32_t channelType = le32(data + 20), depth = le32(data + 32), surfaces = le32(data + 36),
                   faces = le32(data + 40), mipmaps = le32(data + 44), metadata = le32(data + 48);
    // Unsigned channels: bytes (0, 2) or shorts (4, 6), normalised or not;
    // the odd numbers are the signed ones.
    if (channelType > 6 || channelType % 2 != 0 || depth > 1 || surfaces > 1 || faces > 1) {
        reason = "PVR: only a single 2D surface of unsigned channels is read";
        return false;
    }
    header.height = le32(data + 24);
    header.width = le32(data + 28);
    header.levels = std::max<int64_t>(mipmaps, 1);
    header.dataOffset = 52 + uint64_t(metadata);
    header.layout = found->layout;
    header.premultiplied = (flags & 2) != 0;
    (void)size;
    return true;
}

// The bytes the levels of a header fill, once its sizes are within the caps.
bool levelBytes(const PvrHeader& header, uint64_t& needed, std::string& reason)
{
    if (header.width <= 0 || header.height <= 0 || header.width > kMaxImageSide || header.height > kMaxImageSide ||
        header.width * header.height > kMaxImagePixels) {
        reason = "PVR: a picture of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                 " pixels is beyond the size cap";
        return false;
    }
    // A level halves each side down to 1: at most 15 below a 16384 side.
    const int64_t longest = std::max(header.width, header.height);
    int64_t possible = 1;
    while ((int64_t(1) << (possible - 1)) < longest)
        ++possible;
    if (header.levels > possible) {
        reason = "PVR: " + std::to_string(header.levels) + " mipmap levels for a picture of " +
                 std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
        return false;
    }
    const LayoutInfo& info = infoOf(header.layout);
    needed = 0;
    for (int64_t level = 0; level < header.levels; ++level)
        needed += uint64_t(std::max<int64_t>(header.width >> level, 1)) *
                  uint64_t(std::max<int64_t>(header.height >> level, 1)) * info.bytes;
    return true;
}

bool readHeader(const unsigned char* data, size_t size, PvrHeader& header, std::string& reason)
{
    return le32(data) == 0x03525650 ? readV3(data, size, header, reason) : readV2(data, size, header, reason);
}

// Reads the pixels of every level after the header into the picture.
bool readLevels(const unsigned char* data, size_t size, const PvrHeader& header, Picture& picture,
                std::string& reason)
{
    uint64_t needed = 0;
    if (!levelBytes(header, needed, reason))
        return false;
    if (header.dataOffset > size || needed > size - header.dataOffset) {
        reason = "PVR: the file holds " + std::to_string(size) + " bytes, its header names " +
                 std::to_string(header.dataOffset + needed);
        return false;
    }
    const LayoutInfo& info = infoOf(header.layout);
    const bool alpha = info.alpha;
    const size_t channels = alpha ? 4 : 3;
    const unsigned char* at = data + header.dataOffset;
    picture.width = static_cast<int>(header.width);
    picture.height = static_cast<int>(header.height);
    picture.alpha = alpha;
    picture.premultiplied = alpha && header.premultiplied;
    picture.format = Image::Format::PVR;
    for (int64_t level = 0; level < header.levels; ++level) {
        const size_t count = size_t(std::max<int64_t>(header.width >> level, 1)) *
                             size_t(std::max<int64_t>(header.height >> level, 1));
        std::vector<unsigned char>& pixels = level == 0 ? picture.pixels : picture.mipmaps.emplace_back();
        pixels.resize(count * channels);
        unsigned char rgba[4];
        for (size_t i = 0; i < count; ++i, at += info.bytes) {
            toRgba(header.layout, at, rgba);
            std::memcpy(&pixels[i * channels], rgba, channels);
        }
    }
    return true;
}

std::atomic<uint64_t> unwrappedTotal{0};

// A zlib (windowBits 15) or gzip (31) stream inflated on demand into out,
// which grows only as far as the stream really reaches.
class Inflater {
public:
    Inflater(const unsigned char* data, size_t size, int windowBits, std::vector<unsigned char>& out)
        : _out(out)
    {
        _started = inflateInit2(&_stream, windowBits) == Z_OK;
        _stream.next_in = const_cast<unsigned char*>(data);
        _stream.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
        _out.clear();
    }
    ~Inflater()
    {
        if (_started)
            inflateEnd(&_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates until out holds `want` bytes or the stream ends; false with
    // the reason when the stream is damaged or cut short.
    bool fill(size_t want, std::string& reason)
    {
        if (!_started) {
            reason = "zlib could not start";
            return false;
        }
        while (_status == Z_OK && _out.size() < want) {
            const size_t before = _out.size();
            const size_t grow = std::min<size_t>(std::max<size_t>(before, 65536), want - before);
            _out.resize(before + grow);
            _stream.next_out = _out.data() + before;
            _stream.avail_out = static_cast<uInt>(grow);
            _status = inflate(&_stream, Z_NO_FLUSH);
            _out.resize(before + grow - _stream.avail_out);
            unwrappedTotal += _out.size() - before;
        }
        if (_status == Z_OK || _status == Z_STREAM_END)
            return true;
        reason = "the packed data is cut short or damaged";
        return false;
    }
    // At the limit inflate still runs without room, to reach the end of a
    // stream that has no more bytes to give.
    void finish()
    {
        unsigned char spare = 0;
        while (_status == Z_OK) {
            _stream.next_out = &spare;
            _stream.avail_out = 0;
            _status = inflate(&_stream, Z_NO_FLUSH);
        }
    }
    bool ended() const { return _status == Z_STREAM_END; }
    // Whether inflate stopped for want of room (or of input) before the end.
    bool wantsRoom() const { return _status == Z_BUF_ERROR; }

private:
    std::vector<unsigned char>& _out;
    z_stream _stream{};
    bool _started = false;
    int _status = Z_OK;
};

// The bytes unpacked before the picture inside a wrapper is judged by its header.
constexpr size_t kHeaderBytes = 64;

// Inflates a wrapper's stream into out, judging the picture by its first
// bytes: no more than `limit` bytes, nor past the most the picture's header
// allows, where a gzip stream (stopAtHeaderSize) is cut when nothing past it
// is read. Reasons of the stream are prefixed with the wrapper's name, those
// of the picture are its own.
bool inflateWrapped(const unsigned char* data, size_t size, int windowBits, size_t limit, bool stopAtHeaderSize,
                    const char* wrapper, std::vector<unsigned char>& out, std::string& reason)
{
    Inflater inflater(data, size, windowBits, out);
    auto refuse = [&](const std::string& why) {
        reason = why;
        out.clear();
        return false;
    };
    HeaderJudgement judged;
    for (size_t want = std::min(limit, kHeaderBytes);;) {
        if (!inflater.fill(want, reason))
            return refuse(wrapper + (": " + reason));
        if (!judgeHeader(out.data(), out.size(), judged, reason))
            return refuse(reason);
        if (judged.wants == 0 || out.size() < want || want == limit)
            break; // judged, or the stream ended first: the decoder says what is missing
        if (judged.wants > kMetadataRoom)
            return refuse(std::string(wrapper) + ": no picture header in the first " + std::to_string(kMetadataRoom) +
                          " unpacked bytes");
        want = std::min(limit, std::max(judged.wants, want * 2));
    }
    const bool bounded = judged.most > 0 && judged.most < limit;
    if (bounded)
        limit = size_t(judged.most);
    if (!inflater.fill(limit, reason))
        return refuse(wrapper + (": " + reason));
    if (bounded && judged.restIsUnread && stopAtHeaderSize)
        return true;
    inflater.finish();
    if (inflater.ended())
        return true;
    if (!inflater.wantsRoom())
        return refuse(std::string(wrapper) + ": the packed data is cut short or damaged");
    if (bounded)
        return refuse(std::string(wrapper) + ": the unpacked picture passes " + std::to_string(limit) +
                      " bytes, the most " + judged.what + " can take");
    return refuse(std::string(wrapper) + ": the unpacked picture would pass " + std::to_string(limit) + " bytes");
}

} // namespace

bool isPvr(const unsigned char* data, size_t size)
{
    return size >= 52 && (le32(data) == 0x03525650 || le32(data + 44) == 0x21525650);
}

bool decodePvr(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    PvrHeader header;
    return readHeader(data, size, header, reason) && readLevels(data, size, header, picture, reason);
}

bool pvrFileSize(const unsigned char* data, size_t size, uint64_t& fileSize, std::string& reason)
{
    PvrHeader header;
    uint64_t needed = 0;
    if (!readHeader(data, size, header, reason) || !levelBytes(header, needed, reason))
        return false;
    fileSize = header.dataOffset + needed;
    return true;
}

uint64_t unwrappedBytes() { return unwrappedTotal; }

// The largest unpacked picture a wrapper may hold: the biggest picture the
// caps allow at four bytes a pixel, with its mipmaps and a header.
const size_t kMaxUnpackedSize = size_t(kMaxImagePixels) * 4 * 4 / 3 + 65536;

bool unwrap(const unsigned char* data, size_t size, std::vector<unsigned char>& out, std::string& reason)
{
    if (size >= 4 && std::memcmp(data, "CCZ!", 4) == 0) {
        // "CCZ!", then big-endian: compression (0: zlib), version, a reserved
        // word and the unpacked length; the zlib stream follows.
        if (size < 16) {
            reason = "CCZ: the header is cut short";
            return false;
        }
        if (be16(data + 4) != 0) {
            reason = "CCZ: compression " + std::to_string(be16(data + 4)) + " is not read";
            return false;
        }
        if (be16(data + 6) > 2) {
            reason = "CCZ: version " + std::to_string(be16(data + 6)) + " is not read";
            return false;
        }
        const uint32_t length = be32(data + 12);
        if (length > kMaxUnpackedSize) {
            reason = "CCZ: an unpacked length of " + std::to_string(length) + " bytes is beyond the size cap";
            return false;
        }
        if (!inflateWrapped(data + 16, size - 16, 15, length, false, "CCZ", out, reason))
            return false;
        if (out.size() != length) {
            reason = "CCZ: the data unpacks to " + std::to_string(out.size()) + " bytes, the header names " +
                     std::to_string(length);
            out.clear();
            return false;
        }
        return true;
    }
    return inflateWrapped(data, size, 15 + 16, kMaxUnpackedSize, true, "gzip", out, reason);
}

bool isWrapped(const unsigned char* data, size_t size)
{
    return (size >= 4 && std::memcmp(data, "CCZ!", 4) == 0) || (size >= 2 && data[0] == 0x1f && data[1] == 0x8b);
}

} // namespace image_formats
} // namespace cc
