// Pictures read as their files store them: TGA and BMP fixtures written here
// byte by byte in the layouts their formats define (origins, colour maps
// starting at an offset or unused, RLE packets, OS/2 and Windows headers,
// sparse palettes, bit fields, top-down rows), PNG files written with libpng
// carrying gAMA chunks, each compared with the pixels the test itself
// computed; and the refusals with their reasons.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "renderer/ImageFormats.h"
#include "pixel_bytes.h"

using namespace cc;

namespace {

// Five columns (odd, so BMP rows are padded) and three rows.
constexpr int kWidth = 5, kHeight = 3;

// The reference picture: a colour of its own at each pixel, y from the top.
Rgba referenceAt(int x, int y) { return {x * 50 + 10, y * 80 + 5, (x + y) * 20 + 30, x * 50 + y * 10 + 5}; }
Rgba opaque(Rgba c) { return {c.r, c.g, c.b, 255}; }

// A palette of 16 colours and the index of each pixel into its first n.
Rgba paletteColour(int i) { return {i * 16 + 3, 255 - i * 15, (i * 37) % 256, 255}; }
int indexAt(int x, int y, int n) { return (x * 3 + y * 5) % n; }

// ---- TGA -----------------------------------------------------------------

struct TgaHeader {
    unsigned kind = 2;
    unsigned mapType = 0, mapFirst = 0, mapLength = 0, mapBits = 0;
    unsigned depth = 24, descriptor = 0;
    std::string id;
};

std::string tgaHeader(const TgaHeader& h)
{
    std::string file;
    file += {char(h.id.size()), char(h.mapType), char(h.kind)};
    le16(file, h.mapFirst);
    le16(file, h.mapLength);
    file += char(h.mapBits);
    le16(file, 0);
    le16(file, 0);
    le16(file, kWidth);
    le16(file, kHeight);
    file += {char(h.depth), char(h.descriptor)};
    return file + h.id;
}

// The pixels in the file's order for its origin: rows from the bottom unless
// top, each row from the left unless right.
std::vector<std::pair<int, int>> fileOrder(bool top, bool right)
{
    std::vector<std::pair<int, int>> order;
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column)
            order.push_back({right ? kWidth - 1 - column : column, top ? row : kHeight - 1 - row});
    return order;
}

// Values in file order, each `bytes` long, packed as RLE: runs of equal
// values (across rows) as run packets, the others as raw packets.
std::string rle(const std::vector<std::string>& values)
{
    std::string out;
    for (size_t i = 0; i < values.size();) {
        size_t run = 1;
        while (i + run < values.size() && values[i + run] == values[i] && run < 128)
            ++run;
        if (run > 1) {
            out += char(0x80 | (run - 1));
            out += values[i];
            i += run;
            continue;
        }
        size_t literal = 1;
        while (i + literal < values.size() && literal < 128 &&
               (i + literal + 1 >= values.size() || values[i + literal] != values[i + literal + 1]))
            ++literal;
        out += char(literal - 1);
        for (size_t k = 0; k < literal; ++k)
            out += values[i + k];
        i += literal;
    }
    return out;
}

std::string bgr(Rgba c) { return {char(c.b), char(c.g), char(c.r)}; }
std::string bgra(Rgba c) { return {char(c.b), char(c.g), char(c.r), char(c.a)}; }
unsigned five(int v) { return unsigned(v) >> 3; }
int widened(unsigned v) { return int((v * 255 + 15) / 31); }
Rgba quantised(Rgba c, bool alpha)
{
    return {widened(five(c.r)), widened(five(c.g)), widened(five(c.b)), alpha ? (c.a >= 128 ? 255 : 0) : 255};
}
std::string bits16(Rgba c, bool alpha)
{
    const unsigned v = (alpha && c.a >= 128 ? 0x8000u : 0) | five(c.r) << 10 | five(c.g) << 5 | five(c.b);
    return {char(v & 0xff), char(v >> 8)};
}

// A TGA 2.0 extension area (495 bytes, the attributes type last) and the
// footer that points to it after the picture.
std::string withTgaExtension(const std::string& picture, int attributesType)
{
    std::string extension;
    le16(extension, 495);
    extension += "the test";
    extension.resize(494, '\0');
    extension += char(attributesType);
    std::string file = picture + extension;
    le32(file, uint32_t(picture.size()));
    le32(file, 0);
    return file + std::string("TRUEVISION-XFILE.\0", 18);
}

// A picture case: its bytes and the pixels it must give.
struct PictureCase {
    std::string name;
    std::string file;
    bool alpha;
    std::function<Rgba(int, int)> expected;
};

std::vector<PictureCase> tgaCases()
{
    std::vector<PictureCase> cases;
    // True colour from each corner, 24 and 32 bits.
    for (unsigned descriptor : {0x00u, 0x10u, 0x20u, 0x30u}) {
        const bool top = descriptor & 0x20, right = descriptor & 0x10;
        std::string file = tgaHeader({2, 0, 0, 0, 0, 24, descriptor, "id"});
        for (auto [x, y] : fileOrder(top, right))
            file += bgr(referenceAt(x, y));
        cases.push_back({std::string("TGA 24 bits from the ") + (top ? "top " : "bottom ") + (right ? "right" : "left"),
                         file, false, [](int x, int y) { return opaque(referenceAt(x, y)); }});
    }
    {
        std::string file = tgaHeader({2, 0, 0, 0, 0, 32, 0x38, ""});
        for (auto [x, y] : fileOrder(true, true))
            file += bgra(referenceAt(x, y));
        cases.push_back({"TGA 32 bits from the top right", file, true, referenceAt});
    }
    // 16 bits with one attribute bit: alpha only where a TGA 2.0 extension
    // area says the attribute bits are alpha (type 3, or 4 premultiplied).
    for (int type : {-1, 0, 2, 3, 4}) {
        std::string file = tgaHeader({2, 0, 0, 0, 0, 16, 0x21, ""});
        for (auto [x, y] : fileOrder(true, false))
            file += bits16(referenceAt(x, y), true);
        if (type >= 0)
            file = withTgaExtension(file, type);
        const bool alpha = type >= 3;
        cases.push_back({"TGA 16 bits with an attribute bit, " +
                             (type < 0 ? std::string("no extension area") : "attributes type " + std::to_string(type)),
                         file, alpha, [alpha](int x, int y) { return quantised(referenceAt(x, y), alpha); }});
    }
    // A colour map whose first entry is index 100: pixel values 100 to 111
    // name its entries 0 to 11; 24-bit and 16-bit entries.
    for (unsigned mapBits : {24u, 16u}) {
        std::string file = tgaHeader({1, 1, 100, 12, mapBits, 8, 0, ""});
        for (int i = 0; i < 12; ++i)
            file += mapBits == 24 ? bgr(paletteColour(i)) : bits16(paletteColour(i), false);
        for (auto [x, y] : fileOrder(false, false))
            file += char(100 + indexAt(x, y, 12));
        cases.push_back({"TGA colour map of " + std::to_string(mapBits) + "-bit entries from index 100", file, false,
                         [mapBits](int x, int y) {
                             const Rgba c = paletteColour(indexAt(x, y, 12));
                             return mapBits == 24 ? c : quantised(c, false);
                         }});
    }
    // The same as RLE, with a run across the first and second rows.
    {
        std::string file = tgaHeader({9, 1, 100, 12, 24, 8, 0x20, ""});
        for (int i = 0; i < 12; ++i)
            file += bgr(paletteColour(i));
        std::vector<std::string> values;
        for (auto [x, y] : fileOrder(true, false))
            values.push_back(std::string(1, char(100 + (y == 0 && x >= 3 ? 7 : y == 1 && x < 2 ? 7 : indexAt(x, y, 12)))));
        file += rle(values);
        cases.push_back({"TGA RLE colour map from index 100", file, false, [](int x, int y) {
                             return paletteColour(y == 0 && x >= 3 ? 7 : y == 1 && x < 2 ? 7 : indexAt(x, y, 12));
                         }});
    }
    // A true-colour picture carrying a colour map it does not use.
    {
        std::string file = tgaHeader({2, 1, 0, 7, 16, 24, 0, ""});
        for (int i = 0; i < 7; ++i)
            file += bits16(paletteColour(i), false);
        for (auto [x, y] : fileOrder(false, false))
            file += bgr(referenceAt(x, y));
        cases.push_back({"TGA true colour with an unused colour map", file, false,
                         [](int x, int y) { return opaque(referenceAt(x, y)); }});
    }
    // RLE true colour with alpha from the top right, runs across rows.
    {
        std::string file = tgaHeader({10, 0, 0, 0, 0, 32, 0x38, ""});
        std::vector<std::string> values;
        auto at = [](int x, int y) { return y == 2 || (y == 1 && x == 0) ? referenceAt(3, 1) : referenceAt(x, y); };
        for (auto [x, y] : fileOrder(true, true))
            values.push_back(bgra(at(x, y)));
        file += rle(values);
        cases.push_back({"TGA RLE 32 bits from the top right", file, true, at});
    }
    // Grey, bare and RLE; grey with alpha.
    for (bool packed : {false, true}) {
        std::string file = tgaHeader({packed ? 11u : 3u, 0, 0, 0, 0, 8, 0, ""});
        std::vector<std::string> values;
        for (auto [x, y] : fileOrder(false, false))
            values.push_back(std::string(1, char(y == 0 ? 200 : referenceAt(x, y).r)));
        file += packed ? rle(values) : [&] {
            std::string all;
            for (const std::string& v : values)
                all += v;
            return all;
        }();
        cases.push_back({packed ? "TGA RLE grey" : "TGA grey", file, false, [](int x, int y) {
                             const int g = y == 0 ? 200 : referenceAt(x, y).r;
                             return Rgba{g, g, g, 255};
                         }});
    }
    {
        std::string file = tgaHeader({3, 0, 0, 0, 0, 16, 0x28, ""});
        for (auto [x, y] : fileOrder(true, false))
            file += {char(referenceAt(x, y).g), char(referenceAt(x, y).a)};
        cases.push_back({"TGA grey with alpha", file, true, [](int x, int y) {
                             const Rgba c = referenceAt(x, y);
                             return Rgba{c.g, c.g, c.g, c.a};
                         }});
    }
    return cases;
}

// ---- BMP -----------------------------------------------------------------

struct BmpLayout {
    unsigned headerSize = 40;
    unsigned bits = 24;
    unsigned compression = 0;
    int heightSign = 1;       // -1: rows from the top
    unsigned colours = 0;     // palette entries written (and stated)
    std::vector<uint32_t> masks; // bit fields, after a 40-byte header or inside a longer one
};

// The file and info headers, the masks and the palette; the pixel data
// follows.
std::string bmpHead(const BmpLayout& l, size_t pixelBytes)
{
    std::string info;
    if (l.headerSize == 12) {
        le32(info, 12);
        le16(info, kWidth);
        le16(info, kHeight);
        le16(info, 1);
        le16(info, l.bits);
    } else {
        le32(info, l.headerSize);
        le32(info, uint32_t(kWidth));
        le32(info, uint32_t(l.heightSign * kHeight));
        le16(info, 1);
        le16(info, l.bits);
        le32(info, l.compression);
        le32(info, uint32_t(pixelBytes));
        le32(info, 2835);
        le32(info, 2835);
        le32(info, l.colours);
        le32(info, 0);
        for (uint32_t mask : l.masks)
            le32(info, mask);
        info.resize(std::max<size_t>(info.size(), l.headerSize), '\0');
    }
    const size_t entryBytes = l.headerSize == 12 ? 3 : 4;
    for (unsigned i = 0; i < l.colours; ++i) {
        info += bgr(paletteColour(int(i)));
        if (entryBytes == 4)
            info += char(0);
    }
    std::string file = "BM";
    le32(file, uint32_t(14 + info.size() + pixelBytes));
    le32(file, 0);
    le32(file, uint32_t(14 + info.size()));
    return file + info;
}

// Rows as BI_RGB stores them, from the bottom unless top, padded to 4 bytes.
std::string bmpRows(unsigned bits, bool top, const std::function<uint32_t(int, int)>& value)
{
    std::string out;
    for (int row = 0; row < kHeight; ++row) {
        const int y = top ? row : kHeight - 1 - row;
        std::string line;
        uint32_t acc = 0;
        int filled = 0;
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t v = value(x, y);
            if (bits < 8) {
                acc = acc << bits | v;
                filled += int(bits);
                if (filled == 8)
                    line += char(acc), acc = 0, filled = 0;
            } else {
                for (unsigned b = 0; b < bits / 8; ++b)
                    line += char(v >> (8 * b) & 0xff);
            }
        }
        if (filled)
            line += char(acc << (8 - filled));
        line.resize((line.size() + 3) / 4 * 4, '\0');
        out += line;
    }
    return out;
}

std::vector<PictureCase> bmpCases()
{
    std::vector<PictureCase> cases;
    const auto rgb = [](int x, int y) {
        const Rgba c = referenceAt(x, y);
        return uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
    };
    for (int sign : {1, -1}) {
        const std::string rows = bmpRows(24, sign < 0, rgb);
        cases.push_back({sign < 0 ? "BMP 24 bits from the top (negative height)" : "BMP 24 bits from the bottom",
                         bmpHead({40, 24, 0, sign, 0, {}}, rows.size()) + rows, false,
                         [](int x, int y) { return opaque(referenceAt(x, y)); }});
    }
    // Palettes: 8, 4 and 1 bits, sparse (fewer entries than the bits name),
    // and an OS/2 1.x header whose entries are 3 bytes, sparse too.
    for (auto [header, bits, entries] : {std::tuple{40u, 8u, 11u}, std::tuple{40u, 4u, 16u}, std::tuple{40u, 1u, 2u},
                                         std::tuple{12u, 8u, 11u}, std::tuple{12u, 4u, 16u}}) {
        const unsigned n = entries;
        const std::string rows = bmpRows(bits, false, [n](int x, int y) { return uint32_t(indexAt(x, y, int(n))); });
        cases.push_back({"BMP " + std::string(header == 12 ? "OS/2 " : "") + std::to_string(bits) + " bits, " +
                             std::to_string(n) + " palette entries",
                         bmpHead({header, bits, 0, 1, n, {}}, rows.size()) + rows, false,
                         [n](int x, int y) { return paletteColour(indexAt(x, y, int(n))); }});
    }
    // 16 bits as 5-5-5; 32 bits whose fourth byte is unused; bit fields with
    // alpha in a version 4 header, and after a 40-byte one.
    {
        const std::string rows = bmpRows(16, false, [](int x, int y) {
            const Rgba c = referenceAt(x, y);
            return five(c.r) << 10 | five(c.g) << 5 | five(c.b);
        });
        cases.push_back({"BMP 16 bits", bmpHead({40, 16, 0, 1, 0, {}}, rows.size()) + rows, false,
                         [](int x, int y) { return quantised(referenceAt(x, y), false); }});
    }
    {
        const std::string rows = bmpRows(32, false, [&](int x, int y) { return rgb(x, y) | 0x12000000u; });
        cases.push_back({"BMP 32 bits without alpha", bmpHead({40, 32, 0, 1, 0, {}}, rows.size()) + rows, false,
                         [](int x, int y) { return opaque(referenceAt(x, y)); }});
    }
    const auto rgbaFields = [](int x, int y) {
        const Rgba c = referenceAt(x, y);
        return uint32_t(c.a) | uint32_t(c.b) << 8 | uint32_t(c.g) << 16 | uint32_t(c.r) << 24;
    };
    for (auto [header, compression] : {std::pair{108u, 3u}, std::pair{40u, 6u}, std::pair{52u, 6u}}) {
        const std::string rows = bmpRows(32, true, rgbaFields);
        cases.push_back({"BMP bit fields with alpha, " + std::to_string(header) + "-byte header",
                         bmpHead({header, 32, compression, -1, 0, {0xff000000u, 0xff0000u, 0xff00u, 0xffu}},
                                 rows.size()) +
                             rows,
                         true, referenceAt});
    }
    // RLE8: a run across a row's end is cut there, an absolute stretch of
    // three (padded), ends of line, a delta over pixels that keep index 0,
    // and the end of the bitmap. Rows from the bottom.
    {
        std::string data;
        data += {5, 3, 0, 0};                            // bottom row: index 3
        data += {0, 3, 1, 2, 4, 0, 2, 7, 0, 0};          // middle: 1 2 4, then 7 7
        data += {2, 9, 0, 2, 2, 0, 1, 5, 0, 1};          // top: 9 9, skip 2, 5
        const int rows[3][5] = {{9, 9, 0, 0, 5}, {1, 2, 4, 7, 7}, {3, 3, 3, 3, 3}};
        cases.push_back({"BMP RLE8", bmpHead({40, 8, 1, 1, 11, {}}, data.size()) + data, false,
                         [rows](int x, int y) { return paletteColour(rows[y][x]); }});
    }
    // RLE4: runs alternate the two nibbles; an absolute stretch of five
    // nibbles in three bytes, padded to four.
    {
        std::string data;
        data += {5, char(0x12), 0, 0};                   // bottom: 1 2 1 2 1
        data += {0, 5, char(0x34), char(0x56), char(0x70), 0, 0, 0}; // middle: 3 4 5 6 7
        data += {4, char(0x89), 1, char(0xa0), 0, 1};    // top: 8 9 8 9 10
        const int rows[3][5] = {{8, 9, 8, 9, 10}, {3, 4, 5, 6, 7}, {1, 2, 1, 2, 1}};
        cases.push_back({"BMP RLE4", bmpHead({40, 4, 2, 1, 16, {}}, data.size()) + data, false,
                         [rows](int x, int y) { return paletteColour(rows[y][x]); }});
    }
    return cases;
}

// ---- PNG -----------------------------------------------------------------

// A PNG written by libpng: rows of samples as given, with a gAMA chunk.
std::string pngFile(int colourType, int depth, bool interlaced, double gamma,
                    const std::function<std::vector<uint16_t>(int, int)>& samples, const std::vector<Rgba>& palette = {},
                    const std::vector<unsigned char>& transparency = {})
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_gAMA(png, info, gamma);
    std::vector<png_color> colours;
    for (const Rgba& c : palette)
        colours.push_back({png_byte(c.r), png_byte(c.g), png_byte(c.b)});
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    png_write_info(png, info);
    std::vector<std::vector<png_byte>> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint32_t acc = 0;
        int filled = 0;
        for (int x = 0; x < kWidth; ++x)
            for (uint16_t v : samples(x, y)) {
                if (depth == 16) {
                    rows[y].insert(rows[y].end(), {png_byte(v >> 8), png_byte(v & 0xff)});
                } else if (depth == 8) {
                    rows[y].push_back(png_byte(v));
                } else {
                    acc = acc << depth | v;
                    if ((filled += depth) == 8)
                        rows[y].push_back(png_byte(acc)), acc = 0, filled = 0;
                }
            }
        if (filled)
            rows[y].push_back(png_byte(acc << (8 - filled)));
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<PictureCase> pngCases()
{
    std::vector<PictureCase> cases;
    const auto rgb8 = [](int x, int y) {
        const Rgba c = referenceAt(x, y);
        return std::vector<uint16_t>{uint16_t(c.r), uint16_t(c.g), uint16_t(c.b)};
    };
    cases.push_back({"PNG RGB with gAMA 1.0", pngFile(PNG_COLOR_TYPE_RGB, 8, false, 1.0, rgb8), false,
                     [](int x, int y) { return opaque(referenceAt(x, y)); }});
    cases.push_back({"PNG RGB with gAMA 1/1.6, interlaced", pngFile(PNG_COLOR_TYPE_RGB, 8, true, 1 / 1.6, rgb8), false,
                     [](int x, int y) { return opaque(referenceAt(x, y)); }});
    cases.push_back({"PNG 16-bit RGBA with gAMA 1.0",
                     pngFile(PNG_COLOR_TYPE_RGBA, 16, false, 1.0,
                             [](int x, int y) {
                                 const Rgba c = referenceAt(x, y);
                                 return std::vector<uint16_t>{uint16_t(c.r * 257), uint16_t(c.g * 257),
                                                              uint16_t(c.b * 257), uint16_t(c.a * 257)};
                             }),
                     true, referenceAt});
    cases.push_back({"PNG 4-bit grey with gAMA 1.0",
                     pngFile(PNG_COLOR_TYPE_GRAY, 4, false, 1.0,
                             [](int x, int y) { return std::vector<uint16_t>{uint16_t(indexAt(x, y, 16))}; }),
                     false, [](int x, int y) {
                         const int g = indexAt(x, y, 16) * 17;
                         return Rgba{g, g, g, 255};
                     }});
    std::vector<Rgba> palette;
    for (int i = 0; i < 7; ++i)
        palette.push_back(paletteColour(i));
    cases.push_back({"PNG palette with tRNS and gAMA 1.0",
                     pngFile(PNG_COLOR_TYPE_PALETTE, 4, false, 1.0,
                             [](int x, int y) { return std::vector<uint16_t>{uint16_t(indexAt(x, y, 7))}; }, palette,
                             {0, 100, 255}),
                     true, [](int x, int y) {
                         const int i = indexAt(x, y, 7);
                         Rgba c = paletteColour(i);
                         c.a = i == 0 ? 0 : i == 1 ? 100 : 255;
                         return c;
                     }});
    return cases;
}

} // namespace

TEST(ImageLayouts, EachFormatGivesThePixelsItsFileStores)
{
    std::vector<PictureCase> cases = tgaCases();
    for (std::vector<PictureCase> more : {bmpCases(), pngCases()})
        cases.insert(cases.end(), more.begin(), more.end());
    // Each case on its own: a case that stops early leaves the others run.
    const auto check = [](const PictureCase& c) {
        image_formats::Picture picture;
        std::string reason;
        ASSERT_TRUE(image_formats::decode(bytes(c.file), c.file.size(), picture, reason)) << reason;
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        EXPECT_EQ(picture.alpha, c.alpha);
        EXPECT_FALSE(picture.premultiplied);
        const size_t channels = picture.alpha ? 4 : 3;
        ASSERT_EQ(picture.pixels.size(), size_t(kWidth * kHeight) * channels);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* p = &picture.pixels[(size_t(y) * kWidth + size_t(x)) * channels];
                const Rgba got{p[0], p[1], p[2], channels == 4 ? p[3] : 255};
                EXPECT_EQ(got, c.expected(x, y)) << "at " << x << ", " << y;
            }
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

TEST(ImageLayouts, WhatAFormatDoesNotAllowIsRefusedWithTheReason)
{
    std::string outsideMap = tgaHeader({1, 1, 100, 3, 24, 8, 0, ""});
    for (int i = 0; i < 3; ++i)
        outsideMap += bgr(paletteColour(i));
    outsideMap += std::string(kWidth * kHeight - 1, char(101)) + char(103);
    std::string noMap = tgaHeader({1, 0, 0, 0, 0, 8, 0, ""}) + std::string(kWidth * kHeight, '\0');
    std::string cutTga = tgaHeader({10, 0, 0, 0, 0, 24, 0, ""}) + std::string{char(0x84), 1, 2, 3};
    const std::string rleRows = std::string{5, 3, 0, 0, 5, 3, 0, 0, 5, 3, 0, 1};
    std::string badIndex = bmpHead({40, 8, 0, 1, 4, {}}, 0) + bmpRows(8, false, [](int x, int) { return uint32_t(x); });
    const std::string fullRows = bmpRows(24, false, [](int, int) { return 0u; });
    const struct {
        const char* name;
        std::string file;
        std::string reason;
    } cases[] = {
        {"TGA index outside its colour map", outsideMap,
         "TGA: pixel index 103 is outside the colour map (entries 100 to 102)"},
        {"TGA colour-mapped without a map", noMap, "TGA: a colour-mapped picture without a colour map"},
        {"TGA RLE cut short", cutTga, "TGA: the file is cut short (its pixels)"},
        {"BMP top-down RLE", bmpHead({40, 8, 1, -1, 4, {}}, rleRows.size()) + rleRows,
         "BMP: an RLE picture cannot be stored from the top"},
        {"BMP RLE8 on 4-bit pixels", bmpHead({40, 4, 1, 1, 4, {}}, rleRows.size()) + rleRows,
         "BMP: RLE8 compression of 4-bit pixels is not read"},
        {"BMP JPEG inside", bmpHead({40, 24, 4, 1, 0, {}}, 0) + "\xff\xd8\xff", "BMP: JPEG compression of 24-bit pixels is not read"},
        {"BMP RLE8 without its end", bmpHead({40, 8, 1, 1, 4, {}}, 4) + std::string{5, 3, 0, 0},
         "BMP: the RLE data is cut short"},
        {"BMP RLE8 absolute run padded past the end", bmpHead({40, 8, 1, 1, 4, {}}, 5) + std::string{0, 3, 1, 2, 3},
         "BMP: the RLE data is cut short"},
        {"BMP index outside its palette", badIndex, "BMP: pixel index 4 is outside the 4-colour palette"},
        {"BMP rows cut short", bmpHead({40, 24, 0, 1, 0, {}}, fullRows.size()) + fullRows.substr(0, fullRows.size() - 1),
         "BMP: the file is cut short"},
        {"BMP 52-byte header without the alpha mask that follows it",
         bmpHead({52, 32, 6, -1, 0, {0xff000000u, 0xff0000u, 0xff00u}}, 0), "BMP: the file is cut short"},
        {"BMP header of 44 bytes", bmpHead({40, 24, 0, 1, 0, {}}, 0).replace(14, 1, 1, char(44)), "BMP: a header of 44 bytes is not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file in a buffer of its own size, so that a read past its end
        // is seen by the sanitizer build.
        const std::vector<unsigned char> file(c.file.begin(), c.file.end());
        image_formats::Picture picture;
        std::string reason;
        EXPECT_FALSE(image_formats::decode(file.data(), file.size(), picture, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(picture.pixels.empty());
    }
}
