// GIF files written here byte by byte and JPEG files written with libjpeg:
// the first frame of a GIF on its screen (uncovered screen transparent,
// local and global colour tables, the transparent index, interlaced rows, a
// code table that fills up and is never cleared), CMYK and cut JPEG files,
// JPEG files read in spite of the library's warnings, files of more scans
// than their picture may take, and the refusals with the libraries' reasons
// in the loader's log line.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio> // before jpeglib.h, which uses both
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "renderer/Image.h"
#include "renderer/ImageFormats.h"
#include "pixel_bytes.h"
#include "temp_folder.h"
#include "thread_time.h"

using namespace cc;

namespace {

// ---- GIF -----------------------------------------------------------------

// A colour table of 2^bits entries, each given by `colour`.
std::string gifTable(int bits, const std::function<Rgba(int)>& colour)
{
    std::string table;
    for (int i = 0; i < 1 << bits; ++i) {
        const Rgba c = colour(i);
        table += {char(c.r), char(c.g), char(c.b)};
    }
    return table;
}

// The LZW stream of the indices as the format codes them, each index a code
// of its own: a clear code first, then no other, so that once the table is
// full (4,096 entries) the codes go on at 12 bits; in blocks of 255 bytes.
std::string lzw(int minimumCodeSize, const std::vector<int>& indices)
{
    const unsigned clear = 1u << minimumCodeSize, end = clear + 1;
    std::string stream;
    uint32_t bits = 0;
    int count = 0, width = minimumCodeSize + 1;
    unsigned running = clear + 2; // the decoder's next code, one step behind
    auto put = [&](unsigned code) {
        bits |= code << count;
        count += width;
        while (count >= 8) {
            stream += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    put(clear);
    for (int index : indices) {
        put(unsigned(index));
        if (running < 4097 && ++running > (1u << width) && width < 12)
            ++width;
    }
    put(end);
    if (count > 0)
        stream += char(bits & 0xff);
    std::string out(1, char(minimumCodeSize));
    for (size_t at = 0; at < stream.size(); at += 255) {
        const std::string block = stream.substr(at, 255);
        out += char(block.size());
        out += block;
    }
    return out + '\0';
}

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::function<int(int, int)> index; // by the frame's own x, y
    int transparent = -1;
    std::string localTable; // with localBits
    int localBits = 0;
    bool interlaced = false;
};

GifFrame frameAt(int left, int top, int width, int height, std::function<int(int, int)> index, int transparent = -1)
{
    GifFrame frame;
    frame.left = left, frame.top = top, frame.width = width, frame.height = height;
    frame.index = std::move(index);
    frame.transparent = transparent;
    return frame;
}

// A GIF89a file: a screen with a global table of 2^bits entries and its
// background index, then the frames.
std::string gifFile(int width, int height, int bits, const std::string& globalTable, int background,
                    const std::vector<GifFrame>& frames)
{
    std::string file = "GIF89a";
    le16(file, unsigned(width));
    le16(file, unsigned(height));
    file += {char(globalTable.empty() ? 0 : 0x80 | 0x70 | (bits - 1)), char(background), 0};
    file += globalTable;
    for (const GifFrame& f : frames) {
        if (f.transparent >= 0)
            file += {'!', char(0xf9), 4, 1, 0, 0, char(f.transparent), 0};
        file += ',';
        le16(file, unsigned(f.left));
        le16(file, unsigned(f.top));
        le16(file, unsigned(f.width));
        le16(file, unsigned(f.height));
        file += char((f.localTable.empty() ? 0 : 0x80 | (f.localBits - 1)) | (f.interlaced ? 0x40 : 0));
        file += f.localTable;
        std::vector<int> indices;
        std::vector<int> rows;
        if (f.interlaced) {
            for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < f.height; y += step)
                    rows.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y)
                rows.push_back(y);
        }
        for (int y : rows)
            for (int x = 0; x < f.width; ++x)
                indices.push_back(f.index(x, y));
        file += lzw(std::max(2, f.localTable.empty() ? bits : f.localBits), indices);
    }
    return file + ';';
}

Rgba globalColour(int i) { return {(i * 7) % 256, 255 - i, (i * 31 + 9) % 256, 255}; }
Rgba localColour(int i) { return {i * 30, 17, 250 - i * 30, 255}; }
constexpr Rgba kClear{0, 0, 0, 0};

struct PictureCase {
    std::string name;
    std::string file;
    int width, height;
    std::function<Rgba(int, int)> expected;
};

std::vector<PictureCase> gifCases()
{
    std::vector<PictureCase> cases;
    const std::string global4 = gifTable(2, globalColour);
    // The background index names (211, 220, 222); the screen the frame does
    // not cover is transparent, never that colour (nor with red and blue
    // swapped).
    {
        const std::string table = gifTable(2, [](int i) { return i == 3 ? Rgba{211, 220, 222, 255} : globalColour(i); });
        cases.push_back({"frame inside a larger screen",
                         gifFile(6, 5, 2, table, 3, {frameAt(2, 1, 3, 2, [](int x, int y) { return (x + y) % 3; })}), 6, 5,
                         [](int x, int y) {
                             if (x < 2 || x > 4 || y < 1 || y > 2)
                                 return kClear;
                             return globalColour((x - 2 + y - 1) % 3);
                         }});
    }
    // A frame reaching past the screen is cut to it.
    cases.push_back({"frame past the screen's corner",
                     gifFile(4, 3, 2, global4, 0, {frameAt(2, 1, 4, 4, [](int x, int y) { return (x + 2 * y) % 4; })}), 4, 3,
                     [](int x, int y) { return x < 2 || y < 1 ? kClear : globalColour((x - 2 + 2 * (y - 1)) % 4); }});
    // The transparent index of the frame's graphic control extension.
    cases.push_back({"transparent index",
                     gifFile(5, 3, 2, global4, 0, {frameAt(0, 0, 5, 3, [](int x, int y) { return (x + y) % 4; }, 2)}), 5, 3,
                     [](int x, int y) { return (x + y) % 4 == 2 ? kClear : globalColour((x + y) % 4); }});
    // A local table of 8 entries over a global one of 4, and a frame with
    // only its local table.
    {
        GifFrame frame = frameAt(0, 0, 5, 3, [](int x, int y) { return (x * 3 + y) % 8; });
        frame.localTable = gifTable(3, localColour);
        frame.localBits = 3;
        const auto expected = [](int x, int y) { return localColour((x * 3 + y) % 8); };
        cases.push_back({"local colour table over the global one", gifFile(5, 3, 2, global4, 0, {frame}), 5, 3, expected});
        cases.push_back({"local colour table alone", gifFile(5, 3, 2, "", 0, {frame}), 5, 3, expected});
    }
    // Interlaced rows come in four passes.
    cases.push_back({"interlaced",
                     [&] {
                         GifFrame frame = frameAt(0, 0, 3, 11, [](int x, int y) { return (x + y * 2) % 4; });
                         frame.interlaced = true;
                         return gifFile(3, 11, 2, global4, 0, {frame});
                     }(),
                     3, 11, [](int x, int y) { return globalColour((x + y * 2) % 4); }});
    // Only the first frame is drawn: the second covers it in another colour.
    cases.push_back({"two frames",
                     gifFile(4, 4, 2, global4, 0,
                             {frameAt(0, 0, 4, 4, [](int, int) { return 1; }), frameAt(0, 0, 4, 4, [](int, int) { return 2; })}),
                     4, 4, [](int, int) { return globalColour(1); }});
    // 9,216 codes without a clear code after the first: the table is full
    // after 3,838 of them and the rest are read at 12 bits.
    {
        const std::string table = gifTable(8, globalColour);
        const auto index = [](int x, int y) { return (x * 5 + y * 3) % 256; };
        cases.push_back({"codes past a full table", gifFile(128, 72, 8, table, 0, {frameAt(0, 0, 128, 72, index)}), 128, 72,
                         [index](int x, int y) { return globalColour(index(x, y)); }});
    }
    return cases;
}

// ---- JPEG ----------------------------------------------------------------

// A JPEG written by libjpeg from samples of `components` channels a pixel;
// progressive with libjpeg's usual scans when asked.
std::string jpegFile(int width, int height, J_COLOR_SPACE space, int components,
                     const std::function<std::vector<int>(int, int)>& samples, J_COLOR_SPACE stored = JCS_UNKNOWN,
                     bool progressive = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    if (stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, 100, TRUE);
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(width) * size_t(components));
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x) {
            const std::vector<int> s = samples(x, int(info.next_scanline));
            for (int c = 0; c < components; ++c)
                row[size_t(x * components + c)] = static_cast<unsigned char>(s[size_t(c)]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// The file with its last scan repeated until it holds `scans` scans
// (libjpeg only warns of the repeated progression).
std::string withScans(const std::string& file, size_t scans)
{
    size_t count = 0, last = 0;
    for (size_t at = file.find("\xff\xda"); at != std::string::npos; at = file.find("\xff\xda", at + 2), ++count)
        last = at;
    const std::string body = file.substr(0, file.size() - 2), scan = file.substr(last, file.size() - 2 - last);
    std::string out = body;
    for (size_t i = count; i < scans; ++i)
        out += scan;
    return out + "\xff\xd9";
}

// libjpeg's own reading of a file through its API (its memory source, RGB
// out): the pixels and its first warning, as its tools print it. False on
// one of its errors.
struct LibraryPicture {
    std::vector<unsigned char> pixels;
    std::string warning;
};

struct LibraryErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    std::string* warning;
};

bool libraryDecode(const std::string& file, LibraryPicture& out)
{
    jpeg_decompress_struct info{};
    LibraryErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.warning = &out.warning;
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<LibraryErrors*>(common->err)->jump, 1);
    };
    errors.manager.output_message = [](j_common_ptr common) {
        auto* e = reinterpret_cast<LibraryErrors*>(common->err);
        char text[JMSG_LENGTH_MAX];
        e->manager.format_message(common, text);
        if (e->warning->empty())
            *e->warning = text;
    };
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, bytes(file), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 3;
    out.pixels.assign(stride * info.output_height, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {out.pixels.data() + info.output_scanline * stride};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Flat 8 x 8 blocks, so that the colours come back near exact.
Rgba blockColour(int x, int y)
{
    static const Rgba colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {240, 200, 40, 255}};
    return colours[(x / 8 + 2 * (y / 8)) % 4];
}

} // namespace

TEST(GifPictures, FirstFrameDrawsOnItsScreenWithTheColoursItsTablesName)
{
    for (const PictureCase& c : gifCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> file(c.file.begin(), c.file.end());
        image_formats::Picture picture;
        std::string reason;
        if (!image_formats::decode(file.data(), file.size(), picture, reason)) {
            ADD_FAILURE() << reason;
            continue;
        }
        EXPECT_EQ(picture.format, Image::Format::GIF);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_TRUE(picture.alpha);
        EXPECT_FALSE(picture.premultiplied);
        if (picture.width != c.width || picture.height != c.height || !picture.alpha)
            continue;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const unsigned char* p = &picture.pixels[(size_t(y) * size_t(c.width) + size_t(x)) * 4];
                const Rgba got{p[0], p[1], p[2], p[3]};
                if (!(got == c.expected(x, y)) && wrong++ < 5)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << got << " for " << c.expected(x, y);
            }
    }
}

TEST(JpegPictures, ColourSpacesComeBackAsRgb)
{
    const auto inverted = [](int x, int y) {
        const Rgba c = blockColour(x, y);
        return std::vector<int>{c.r, c.g, c.b, 255};
    };
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"YCbCr", jpegFile(16, 16, JCS_RGB, 3,
                           [](int x, int y) {
                               const Rgba c = blockColour(x, y);
                               return std::vector<int>{c.r, c.g, c.b};
                           })},
        // Adobe's inverted CMYK, stored as it is and as YCCK: each colour is
        // the stored ink times the stored black.
        {"inverted CMYK", jpegFile(16, 16, JCS_CMYK, 4, inverted)},
        {"inverted CMYK as YCCK", jpegFile(16, 16, JCS_CMYK, 4, inverted, JCS_YCCK)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        if (!image.initWithImageData(bytes(c.file), ssize_t(c.file.size()))) {
            ADD_FAILURE() << image.getFailureReason();
            continue;
        }
        EXPECT_EQ(image.getFileType(), Image::Format::JPEG);
        EXPECT_FALSE(image.hasAlpha());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Color4B got = image.getPixelColor(x, y);
                const Rgba want = blockColour(x, y);
                EXPECT_NEAR(got.r, want.r, 3) << x << ", " << y;
                EXPECT_NEAR(got.g, want.g, 3) << x << ", " << y;
                EXPECT_NEAR(got.b, want.b, 3) << x << ", " << y;
            }
    }
}

TEST(GifJpegPictures, RefusalsLogTheLibrarysReason)
{
    TempFolder folder;
    const std::string whole = jpegFile(16, 16, JCS_RGB, 3, [](int x, int y) {
        const Rgba c = blockColour(x, y);
        return std::vector<int>{c.r, c.g, c.b};
    });
    // A quantisation table numbered 4 (0 to 3 are allowed), with no frame
    // yet.
    std::string badTable("\xff\xd8\xff\xdb\x00\x43\x04", 7);
    badTable += std::string(64, '\x01');
    const std::string gif = gifFile(4, 4, 2, gifTable(2, globalColour), 0, {frameAt(0, 0, 4, 4, [](int, int) { return 1; })});
    const std::string global4 = gifTable(2, globalColour);
    std::string bigFrame = gif.substr(0, 13 + global4.size()) + ',';
    for (unsigned v : {0u, 0u, 65535u, 1025u})
        le16(bigFrame, v);
    bigFrame += std::string("\0\2\2\x4c\x01\0;", 7);
    const struct {
        const char* name;
        std::string file;
        std::string reason;
    } cases[] = {
        {"JPEG cut in its tables", whole.substr(0, whole.find("\xff\xc4") + 10),
         "JPEG: the file is cut short (its header is incomplete)"},
        {"JPEG table index out of range", badTable, "JPEG: Bogus DQT index 4"},
        {"GIF cut in its frame", gif.substr(0, gif.size() - 6), "GIF: the file is cut short"},
        {"GIF with an unknown record", gif.substr(0, 13 + global4.size()) + "x", "GIF: Wrong record type detected"},
        {"GIF without a frame", gif.substr(0, 13 + global4.size()) + ";", "GIF: the file holds no frame"},
        {"GIF without a colour table", gifFile(4, 4, 2, "", 0, {frameAt(0, 0, 4, 4, [](int, int) { return 1; })}),
         "GIF: the first frame has no colour table"},
        {"GIF frame past the size cap", bigFrame, "GIF: a first frame of 65535 x 1025 pixels is beyond the size cap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("picture", c.file);
        testing::internal::CaptureStdout();
        Image image;
        EXPECT_FALSE(image.initWithImageFile(path));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "Image: cannot load " + path + ": " + c.reason + "\n");
        EXPECT_EQ(image.getData(), nullptr);
    }
}

// Bytes libjpeg skips with a warning: the picture is read whole, as the
// library's own tools read it, and the warning logged once with the name.
TEST(JpegPictures, WarningsAreLoggedOnceAndThePictureIsUsed)
{
    TempFolder folder;
    const std::string clean = jpegFile(32, 32, JCS_RGB, 3, [](int x, int y) {
        const Rgba c = blockColour(x, y);
        return std::vector<int>{c.r, c.g, (x * 8 + y) & 255};
    });
    // libjpeg writes SOI, then a 16-byte JFIF segment, then the tables.
    ASSERT_EQ(clean.substr(0, 6), std::string("\xff\xd8\xff\xe0\x00\x10", 6));
    ASSERT_EQ(clean.substr(20, 2), "\xff\xdb");
    const std::string head = clean.substr(0, 20), rest = clean.substr(20);
    Image reference;
    ASSERT_TRUE(reference.initWithImageData(bytes(clean), ssize_t(clean.size())));
    const std::vector<unsigned char> pixels(reference.getData(), reference.getData() + reference.getDataLen());
    const struct {
        const char* name;
        std::string file;
        std::string warning;
    } cases[] = {
        {"junk bytes before a marker", head + "\x12\x34\x56" + rest,
         "Corrupt JPEG data: 3 extraneous bytes before marker 0xdb"},
        // Adobe's segment names 12 bytes and holds 11: it takes the first
        // byte of the comment after it, whose rest is left before the tables.
        {"a truncated APP14 segment",
         head + std::string("\xff\xee\x00\x0e" "Adobe\x00\x64\x00\x00\x00\x00", 15) +
             std::string("\xff\xfe\x00\x0a" "comments", 12) + rest,
         "Corrupt JPEG data: 11 extraneous bytes before marker 0xdb"},
        // The JFIF segment's length cuts it after its name.
        {"an APP0 segment shorter than its header", clean.substr(0, 5) + '\x07' + clean.substr(6),
         "Corrupt JPEG data: 9 extraneous bytes before marker 0xdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("picture.jpg", c.file);
        testing::internal::CaptureStdout();
        Image image;
        const bool read = image.initWithImageFile(path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "Image: " + path + ": JPEG: " + c.warning + " (the picture is used)\n");
        EXPECT_TRUE(read) << image.getFailureReason();
        EXPECT_TRUE(read && image.getDataLen() == ssize_t(pixels.size()) &&
                    std::equal(pixels.begin(), pixels.end(), image.getData()))
            << "the clean file's pixels";
    }
}

// A picture may take as many scans as 16 of the largest picture (2^30 scan
// pixels): 256 at 2048 x 2048. A file of more, however small, is refused
// from its markers for less than the plain picture's decoding costs; until
// then it cost a pass over the picture for each of its scans.
TEST(JpegPictures, AFileOfManyScansCostsLessThanItsPlainPicture)
{
    constexpr int kSide = 2048;
    const std::string plain = jpegFile(
        kSide, kSide, JCS_RGB, 3, [](int x, int y) { return std::vector<int>{x / 8, y / 8, (x + y) / 16}; },
        JCS_UNKNOWN, true);
    const std::string many = withScans(plain, 300);
    std::string reason;
    const auto decode = [&reason](const std::string& file) {
        Image image;
        const bool read = image.initWithImageData(bytes(file), ssize_t(file.size()));
        reason = image.getFailureReason();
        return read;
    };
    ASSERT_TRUE(decode(plain)) << reason;
    EXPECT_FALSE(decode(many));
    EXPECT_EQ(reason, "JPEG: more than 256 scans, the most a picture of 2048 x 2048 pixels may take");
    const GrowthTimes times = bestGrowthTimes(3, [&] { decode(plain); }, [&] { decode(many); });
    EXPECT_LT(times.large, times.small * (kAddressSanitizer ? 2.0 : 1.0))
        << "300 scans " << times.large << " s, the plain picture's " << plain.size() / 1024 << " KiB of 10 scans "
        << times.small << " s (" << many.size() / 1024 << " KiB)";
}

// A file that ends before its end-of-image marker is read as libjpeg reads
// it (its source inserts the marker and warns): the rows it holds are the
// complete file's, the rest as the library fills them, and the warning is
// logged once with the name.
TEST(JpegPictures, AFileCutShortIsDrawnAsItsLibraryDrawsIt)
{
    TempFolder folder;
    constexpr int kSide = 64;
    const std::string whole = jpegFile(kSide, kSide, JCS_RGB, 3, [](int x, int y) {
        const Rgba c = blockColour(x, y);
        return std::vector<int>{c.r, (x * 4 + y * 3) & 255, c.b};
    });
    const size_t stride = size_t(kSide) * 3;
    const struct {
        const char* name;
        std::string file;
        int rowsAsWhole;     // top rows equal to the complete file's
        const char* warning; // empty: no line
    } cases[] = {
        {"the complete file", whole, kSide, ""},
        {"less its end-of-image marker", whole.substr(0, whole.size() - 2), kSide, "Premature end of JPEG file"},
        {"cut at 95 %", whole.substr(0, whole.size() * 95 / 100), kSide / 2, "Premature end of JPEG file"},
    };
    LibraryPicture complete;
    ASSERT_TRUE(libraryDecode(whole, complete));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryPicture library;
        EXPECT_TRUE(libraryDecode(c.file, library)) << "libjpeg refuses the file";
        EXPECT_EQ(library.warning, c.warning) << "libjpeg's own warning";
        const std::string path = folder.write("picture.jpg", c.file);
        testing::internal::CaptureStdout();
        Image image;
        const bool read = image.initWithImageFile(path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(read) << image.getFailureReason();
        EXPECT_EQ(out, *c.warning ? "Image: " + path + ": JPEG: " + c.warning + " (the picture is used)\n" : "");
        if (!read || image.getDataLen() != ssize_t(stride * kSide)) {
            ADD_FAILURE() << "no picture of " << kSide << " x " << kSide << " RGB";
            continue;
        }
        const unsigned char* got = image.getData();
        EXPECT_TRUE(std::equal(library.pixels.begin(), library.pixels.end(), got)) << "libjpeg's own pixels";
        EXPECT_TRUE(std::equal(complete.pixels.begin(), complete.pixels.begin() + stride * size_t(c.rowsAsWhole), got))
            << "the complete file's top " << c.rowsAsWhole << " rows";
        if (c.rowsAsWhole < kSide) {
            // The blocks the file lost (the last row's last three) come
            // out grey, as libjpeg fills a baseline picture's missing ones.
            const unsigned char* last = got + stride * (kSide - 1);
            EXPECT_TRUE(std::all_of(last + stride - 24, last + stride, [](unsigned char v) { return v == 128; }))
                << "the last row ends grey";
        }
    }
}
