// TGA and BMP pictures, read as their formats lay them out: TGA colour-mapped,
// true-colour and grey pictures, bare or RLE, from any of the four corners,
// with the colour map's first entry and a colour map the pixels do not use,
// 16-bit alpha where the TGA 2.0 extension area says the attribute bit is;
// BMP with the OS/2 and Windows headers, 1 to 32 bits a pixel, RLE4 and
// RLE8, bit fields, sparse palettes and rows from the top or the bottom.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "renderer/ImageFormats.h"

namespace cc {
namespace image_formats {

namespace {

// Five bits widened to eight.
unsigned char widen5(unsigned value) { return static_cast<unsigned char>((value * 255 + 15) / 31); }

// The pixels of a picture as RGBA while it is read; the picture keeps RGB
// when it has no alpha.
void keep(Picture& picture, const std::vector<unsigned char>& rgba, int64_t width, int64_t height, bool alpha)
{
    allocate(picture, width, height, alpha);
    if (alpha) {
        picture.pixels = rgba;
        return;
    }
    const size_t count = size_t(width * height);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&picture.pixels[i * 3], &rgba[i * 4], 3);
}

// ---- TGA -----------------------------------------------------------------

// One TGA pixel value (little-endian, up to four bytes) as RGBA.
struct TgaPixels {
    unsigned kind;  // 1 colour-mapped, 2 true-colour, 3 grey
    unsigned depth; // bits a pixel
    bool attributeAlpha; // a 16-bit pixel's top bit is alpha
    const std::vector<unsigned char>* map; // RGBA entries
    unsigned mapFirst;

    // False with the reason when a colour index lies outside the map.
    bool toRgba(const unsigned char* p, unsigned char* out, std::string& reason) const
    {
        switch (kind) {
        case 1: {
            const unsigned index = depth == 8 ? p[0] : le16(p);
            const size_t entries = map->size() / 4;
            if (index < mapFirst || index - mapFirst >= entries) {
                reason = "TGA: pixel index " + std::to_string(index) + " is outside the colour map (entries " +
                         std::to_string(mapFirst) + " to " + std::to_string(mapFirst + entries - 1) + ")";
                return false;
            }
            std::memcpy(out, &(*map)[size_t(index - mapFirst) * 4], 4);
            return true;
        }
        case 3:
            out[0] = out[1] = out[2] = p[0];
            out[3] = depth == 16 ? p[1] : 255;
            return true;
        default:
            return colour(p, depth, attributeAlpha, out), true;
        }
    }

    // A true-colour value (or a colour map entry) of 15, 16, 24 or 32 bits.
    static void colour(const unsigned char* p, unsigned bits, bool attributeAlpha, unsigned char* out)
    {
        if (bits <= 16) {
            const unsigned v = le16(p);
            out[0] = widen5(v >> 10 & 31), out[1] = widen5(v >> 5 & 31), out[2] = widen5(v & 31);
            out[3] = !attributeAlpha || (v & 0x8000) ? 255 : 0;
            return;
        }
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
        out[3] = bits == 32 ? p[3] : 255;
    }
};

// A TGA 2.0 file ends in a 26-byte footer: the extension area's offset, the
// developer area's offset and "TRUEVISION-XFILE.\0". The extension area's
// last byte (at 494 of its 495) is the attributes type: 3 for alpha, 4 for
// premultiplied alpha; 0 to 2 for none, or bits to ignore.
bool tgaAttributesAreAlpha(const unsigned char* data, size_t size)
{
    constexpr size_t kFooter = 26, kExtension = 495;
    static const char kSignature[] = "TRUEVISION-XFILE.";
    if (size < 18 + kFooter || std::memcmp(data + size - 18, kSignature, sizeof kSignature) != 0)
        return false;
    const size_t extension = le32(data + size - kFooter);
    if (extension < 18 || extension > size - kFooter || size - kFooter - extension < kExtension ||
        le16(data + extension) < kExtension)
        return false;
    const unsigned type = data[extension + 494];
    return type == 3 || type == 4;
}

bool decodeTga(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    const unsigned idLength = data[0], mapType = data[1], kind = data[2] & 7;
    const bool rle = data[2] >= 9;
    const unsigned mapFirst = le16(data + 3), mapLength = le16(data + 5), mapBits = data[7];
    const int64_t width = le16(data + 12), height = le16(data + 14);
    const unsigned depth = data[16], descriptor = data[17];
    if (!withinCaps(width, height, reason))
        return false;
    const bool depthRead = kind == 2 ? (depth == 15 || depth == 16 || depth == 24 || depth == 32)
                                     : (depth == 8 || depth == 16);
    if (!depthRead) {
        static const char* const kKinds[] = {"", "colour-mapped", "true-colour", "grey"};
        reason = std::string("TGA: ") + kKinds[kind] + " pixels of " + std::to_string(depth) + " bits are not read";
        return false;
    }
    if (kind == 1 && mapType != 1) {
        reason = "TGA: a colour-mapped picture without a colour map";
        return false;
    }
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) {
        reason = "TGA: colour map entries of " + std::to_string(mapBits) + " bits are not read";
        return false;
    }
    // The image ID, then the colour map: a true-colour or grey picture may
    // carry one it does not use.
    const size_t entryBytes = mapType == 1 ? (mapBits + 7) / 8 : 0;
    size_t at = 18 + idLength + size_t(mapLength) * entryBytes;
    if (at > size) {
        reason = "TGA: the file is cut short (its colour map)";
        return false;
    }
    // A 16-bit value's top bit is alpha only where the extension area says
    // the attribute bits are; 32-bit values always carry alpha.
    const bool attributeAlpha = (descriptor & 15) != 0 && tgaAttributesAreAlpha(data, size);
    std::vector<unsigned char> map;
    if (kind == 1) {
        map.resize(size_t(mapLength) * 4);
        const unsigned char* entry = data + 18 + idLength;
        for (unsigned i = 0; i < mapLength; ++i, entry += entryBytes)
            TgaPixels::colour(entry, mapBits, mapBits == 16 && attributeAlpha, &map[size_t(i) * 4]);
    }
    const bool alpha = kind == 1   ? mapBits == 32 || (mapBits == 16 && attributeAlpha)
                       : kind == 2 ? depth == 32 || (depth == 16 && attributeAlpha)
                                   : depth == 16;
    const TgaPixels pixels{kind, depth, attributeAlpha, &map, mapFirst};
    const size_t pixelBytes = (depth + 7) / 8;

    // Pixels come in rows from the bottom left unless bit 5 (top) or bit 4
    // (right) of the descriptor says otherwise; RLE packets may run on
    // across rows.
    const bool fromRight = (descriptor & 0x10) != 0, fromTop = (descriptor & 0x20) != 0;
    const size_t count = size_t(width * height);
    std::vector<unsigned char> rgba(count * 4);
    auto place = [&](size_t i, const unsigned char* value) {
        const size_t row = i / size_t(width), column = i % size_t(width);
        const size_t x = fromRight ? size_t(width) - 1 - column : column;
        const size_t y = fromTop ? row : size_t(height) - 1 - row;
        std::memcpy(&rgba[(y * size_t(width) + x) * 4], value, 4);
    };
    const char* const cutShort = "TGA: the file is cut short (its pixels)";
    unsigned char value[4];
    for (size_t i = 0; i < count;) {
        size_t run = 1, literal = 1;
        if (rle) {
            if (at >= size) {
                reason = cutShort;
                return false;
            }
            const unsigned header = data[at++];
            (header & 0x80 ? run : literal) = (header & 0x7f) + 1;
        }
        for (size_t k = 0; k < literal && i < count; ++k) {
            if (pixelBytes > size - at) {
                reason = cutShort;
                return false;
            }
            if (!pixels.toRgba(data + at, value, reason))
                return false;
            at += pixelBytes;
            for (size_t r = 0; r < run && i < count; ++r)
                place(i++, value);
        }
    }
    keep(picture, rgba, width, height, alpha);
    return true;
}

// ---- BMP -----------------------------------------------------------------

// A channel of a bit-field pixel, widened to eight bits.
struct Channel {
    uint32_t mask = 0;
    unsigned shift = 0;
    uint64_t top = 0; // the channel's largest value

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (!mask)
            return;
        while (!(mask >> shift & 1))
            ++shift;
        top = mask >> shift;
    }
    // `missing` when the mask is empty.
    unsigned char of(uint32_t pixel, unsigned char missing) const
    {
        if (!mask)
            return missing;
        return static_cast<unsigned char>((uint64_t((pixel & mask) >> shift) * 255 + top / 2) / top);
    }
};

// The BMP compressions by number.
const char* compressionName(uint32_t compression, bool os2)
{
    switch (compression) {
    case 1: return "RLE8";
    case 2: return "RLE4";
    case 3: return os2 ? "Huffman 1D" : "BITFIELDS";
    case 4: return os2 ? "RLE24" : "JPEG";
    case 5: return "PNG";
    case 6: return "ALPHABITFIELDS";
    default: return nullptr;
    }
}

// RLE8 and RLE4 pairs into palette indices, rows from the bottom; pixels the
// data skips keep index 0.
bool unpackRle(const unsigned char* data, size_t size, size_t at, bool four, int64_t width, int64_t height,
               std::vector<uint8_t>& indices, std::string& reason)
{
    int64_t x = 0, y = 0;
    // An absolute run's padding may reach past the end.
    auto left = [&] { return at < size ? size - at : 0; };
    auto put = [&](unsigned index) {
        if (x < width && y < height)
            indices[size_t(y * width + x)] = uint8_t(index);
        ++x;
    };
    while (y < height) {
        if (left() < 2) {
            reason = "BMP: the RLE data is cut short";
            return false;
        }
        const unsigned count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                put(four ? (k % 2 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (left() < 2) {
                reason = "BMP: the RLE data is cut short";
                return false;
            }
            x += data[at], y += data[at + 1];
            at += 2;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (left() < bytes) {
                reason = "BMP: the RLE data is cut short";
                return false;
            }
            for (unsigned k = 0; k < value; ++k)
                put(four ? (k % 2 ? data[at + k / 2] & 15 : data[at + k / 2] >> 4) : data[at + k]);
            at += bytes + bytes % 2;
        }
    }
    return true;
}

bool decodeBmp(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    const char* const cutShort = "BMP: the file is cut short";
    if (size < 26) {
        reason = cutShort;
        return false;
    }
    const uint32_t pixelOffset = le32(data + 10), headerSize = le32(data + 14);
    // OS/2 1.x headers are 12 bytes of 16-bit sizes; OS/2 2.x ones 16 to 64
    // bytes, Windows ones 40, 52, 56, 108 or 124, with 32-bit sizes.
    const bool core = headerSize == 12;
    const bool os2 = headerSize == 64 || (headerSize >= 16 && headerSize < 40);
    if (!core && !os2 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        reason = "BMP: a header of " + std::to_string(headerSize) + " bytes is not read";
        return false;
    }
    if (14 + uint64_t(headerSize) > size) {
        reason = cutShort;
        return false;
    }
    const int64_t width = core ? le16(data + 18) : int32_t(le32(data + 18));
    const int64_t storedHeight = core ? le16(data + 20) : int32_t(le32(data + 22));
    const unsigned bits = le16(data + (core ? 24 : 28));
    const uint32_t compression = headerSize >= 20 ? le32(data + 30) : 0;
    const uint32_t colours = headerSize >= 36 ? le32(data + 46) : 0;
    // A negative height: the rows come from the top.
    const bool fromTop = storedHeight < 0;
    const int64_t height = fromTop ? -storedHeight : storedHeight;
    if (!withinCaps(width, height, reason))
        return false;
    const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
    const bool fields = !os2 && (compression == 3 || compression == 6);
    if (compression != 0 && !rle && !fields) {
        const char* name = compressionName(compression, os2);
        reason = name ? std::string("BMP: ") + name + " compression of " + std::to_string(bits) +
                            "-bit pixels is not read"
                      : "BMP: compression " + std::to_string(compression) + " is not read";
        return false;
    }
    if (rle && fromTop) {
        reason = "BMP: an RLE picture cannot be stored from the top";
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        reason = "BMP: pixels of " + std::to_string(bits) + " bits are not read";
        return false;
    }
    if (fields && bits != 16 && bits != 32) {
        reason = "BMP: bit fields on " + std::to_string(bits) + "-bit pixels";
        return false;
    }

    // Bit-field masks start at byte 54: red, green and blue, then alpha
    // with compression 6 or a header of 56 bytes or more. Those the header
    // does not hold follow it.
    const bool alphaMask = compression == 6 || headerSize >= 56;
    const size_t masksEnd = fields ? std::max<size_t>(14 + size_t(headerSize), alphaMask ? 70 : 66)
                                   : 14 + size_t(headerSize);
    if (masksEnd > size) {
        reason = cutShort;
        return false;
    }
    Channel red, green, blue, alpha;
    if (fields) {
        red = Channel(le32(data + 54)), green = Channel(le32(data + 58)), blue = Channel(le32(data + 62));
        if (alphaMask)
            alpha = Channel(le32(data + 66));
    } else if (bits == 16) {
        red = Channel(0x7c00), green = Channel(0x3e0), blue = Channel(0x1f);
    } else if (bits == 32) {
        red = Channel(0xff0000), green = Channel(0xff00), blue = Channel(0xff);
    }

    // The palette: 3-byte entries after an OS/2 1.x header, 4-byte ones
    // otherwise; as many as the header says (all that the bits can name when
    // it says 0), or as fit before the pixels.
    std::vector<unsigned char> palette;
    if (bits <= 8) {
        const size_t entryBytes = core ? 3 : 4;
        size_t entries = colours && colours < (1u << bits) ? colours : (1u << bits);
        if (pixelOffset > masksEnd)
            entries = std::min<size_t>(entries, (pixelOffset - masksEnd) / entryBytes);
        if (masksEnd + entries * entryBytes > size) {
            reason = cutShort;
            return false;
        }
        for (size_t i = 0; i < entries; ++i) {
            const unsigned char* entry = data + masksEnd + i * entryBytes;
            palette.insert(palette.end(), {entry[2], entry[1], entry[0], 255});
        }
    }
    const size_t entries = palette.size() / 4;

    const size_t count = size_t(width * height);
    std::vector<unsigned char> rgba(count * 4);
    auto fromPalette = [&](size_t i, unsigned index) {
        if (index >= entries) {
            reason = "BMP: pixel index " + std::to_string(index) + " is outside the " + std::to_string(entries) +
                     "-colour palette";
            return false;
        }
        std::memcpy(&rgba[i * 4], &palette[size_t(index) * 4], 4);
        return true;
    };
    // The picture's row y (from the top) is stored as row `stored`.
    auto storedRow = [&](int64_t y) { return size_t(fromTop ? y : height - 1 - y); };
    if (rle) {
        std::vector<uint8_t> indices(count);
        if (pixelOffset > size) {
            reason = cutShort;
            return false;
        }
        if (!unpackRle(data, size, pixelOffset, bits == 4, width, height, indices, reason))
            return false;
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x)
                if (!fromPalette(size_t(y * width + x), indices[storedRow(y) * size_t(width) + size_t(x)]))
                    return false;
        keep(picture, rgba, width, height, false);
        return true;
    }
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    if (pixelOffset > size || stride * uint64_t(height) > size - pixelOffset) {
        reason = cutShort;
        return false;
    }
    for (int64_t y = 0; y < height; ++y) {
        const unsigned char* row = data + pixelOffset + storedRow(y) * stride;
        for (int64_t x = 0; x < width; ++x) {
            const size_t i = size_t(y * width + x);
            unsigned char* out = &rgba[i * 4];
            if (bits <= 8) {
                const size_t bit = size_t(x) * bits;
                const unsigned index = row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                if (!fromPalette(i, index))
                    return false;
            } else if (bits == 24) {
                out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3], out[3] = 255;
            } else {
                const uint32_t pixel = bits == 16 ? le16(row + x * 2) : le32(row + x * 4);
                out[0] = red.of(pixel, 0), out[1] = green.of(pixel, 0), out[2] = blue.of(pixel, 0);
                out[3] = alpha.of(pixel, 255);
            }
        }
    }
    keep(picture, rgba, width, height, alpha.mask != 0);
    return true;
}

} // namespace

bool decodeBitmap(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    return picture.format == Image::Format::TGA ? decodeTga(data, size, picture, reason)
                                                : decodeBmp(data, size, picture, reason);
}

} // namespace image_formats
} // namespace cc
