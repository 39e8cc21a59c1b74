// TMX map texts for tests and benchmarks: gids packed as the format stores
// them, base64, zlib and gzip encodings made with zlib, and a tile image.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/Image.h"

namespace tmx_fixture {

inline std::string pack(const std::vector<uint32_t>& gids)
{
    std::string bytes;
    for (uint32_t gid : gids)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((gid >> shift) & 0xFF));
    return bytes;
}

inline std::string base64(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            text.push_back(alphabet[(v >> shift) & 63]);
    }
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        text += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
        text += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return text;
}

// zlib (or gzip) stream of the bytes.
inline std::string deflate(const std::string& bytes, bool gzip)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, uLong(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    ::deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The <data> element of gids in an encoding: "xml", "csv", "base64", "zlib"
// or "gzip".
inline std::string data(const std::vector<uint32_t>& gids, const std::string& encoding)
{
    if (encoding == "xml") {
        std::string text = "<data>";
        for (uint32_t gid : gids)
            text += "<tile gid=\"" + std::to_string(gid) + "\"/>";
        return text + "</data>";
    }
    if (encoding == "csv") {
        std::string text = "<data encoding=\"csv\">\n";
        for (size_t i = 0; i < gids.size(); ++i)
            text += (i ? "," : "") + std::to_string(gids[i]);
        return text + "\n</data>";
    }
    if (encoding == "base64")
        return "<data encoding=\"base64\">" + base64(pack(gids)) + "</data>";
    return "<data encoding=\"base64\" compression=\"" + encoding + "\">" +
           base64(deflate(pack(gids), encoding == "gzip")) + "</data>";
}

// A map element around a body; attributes after the orientation.
inline std::string map(const std::string& orientation, int width, int height, const std::string& body,
                       const std::string& extra = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" tilewidth=\"16\" tileheight=\"8\"" + extra + ">\n" + body + "\n</map>\n";
}

// A 32 x 16 tile image: four 16 x 8 tiles, two per row.
inline bool writeTileImage(const std::string& path)
{
    std::vector<unsigned char> pixels(32 * 16 * 4, 255);
    cc::Image image;
    return image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 32, 16, 8) && image.saveToFile(path, false);
}

// The embedded tile set of writeTileImage's image.
inline std::string tileset(int firstGid, const std::string& image, const std::string& tiles = "")
{
    return "<tileset firstgid=\"" + std::to_string(firstGid) +
           "\" name=\"ground\" tilewidth=\"16\" tileheight=\"8\"><image source=\"" + image +
           "\" width=\"32\" height=\"16\"/>" + tiles + "</tileset>";
}

// An uncompressed 24-bit TGA of width x height pixels whose red values are
// given in file order (bottom row first unless topFirst); green is 7. cut
// drops that many bytes from the end.
inline std::string tga(int width, int height, const std::vector<unsigned char>& reds, bool topFirst, size_t cut = 0)
{
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = char(width);
    file[14] = char(height);
    file[16] = 24;
    file[17] = topFirst ? 0x20 : 0;
    for (unsigned char red : reds)
        file += {char(0), char(7), char(red)}; // blue, green, red
    file.resize(file.size() - cut);
    return file;
}

} // namespace tmx_fixture
