// Pictures in every format the engine reads, encoded here by the formats'
// own libraries or written byte by byte: decoded colours, the format found by
// content whatever the file is called, headers past the size caps refused
// before allocation, and the line each refusing loader logs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio> // before jpeglib.h, which uses both
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "pixel_bytes.h"
#include "temp_folder.h"

using namespace cc;

namespace {

// Encodes one small picture as a byte string per format, hands it to Image and compares the
// format, size, alpha and colours that come back with colourAt, which the encoders and the checks
// share. An empty string stands for a fixture that could not be made. Further tests pass headers
// that claim huge sizes and match the refusal reason, or capture standard output and match the
// logged line. The side of 16 is also built into colourAt, which splits at 8, into ppm, which
// spells it out, and into tga, which fills only the low byte of each size field.
constexpr int kSide = 16;

// Four 8 x 8 quadrants: red, green / blue, and a fourth that is white, or
// half transparent orange where the format keeps alpha.
Rgba colourAt(int x, int y, bool alpha)
{
    if (y < 8)
        return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    if (x < 8)
        return Rgba{0, 0, 255, 255};
    return alpha ? Rgba{200, 100, 50, 128} : Rgba{255, 255, 255, 255};
}

// The pixels from the top row, 3 or 4 bytes each.
std::vector<unsigned char> pixels(bool alpha)
{
    // Gives 16 x 16 x 3 = 768 bytes without alpha and 1024 with it. The alpha flag also changes
    // the fourth quadrant's colour, so dropping every fourth byte of the alpha version does not
    // give the other one.
    std::vector<unsigned char> out;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Rgba c = colourAt(x, y, alpha);
            out.insert(out.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
            if (alpha)
                out.push_back(uint8_t(c.a));
        }
    return out;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, which the decoding test reports as a
    // fixture not made.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string png(const TempFolder& folder, bool alpha)
{
    // Image writes this fixture itself, so the PNG cases check a round trip through its own saving
    // and loading.
    const std::vector<unsigned char> rgba = pixels(true);
    std::vector<unsigned char> opaque = rgba;
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    Image image;
    const std::vector<unsigned char>& source = alpha ? rgba : opaque;
    if (!image.initWithRawData(source.data(), ssize_t(source.size()), kSide, kSide, 8))
        return "";
    // Opaque white where alpha is dropped: the fourth quadrant's colour stays.
    const std::string path = folder.file(alpha ? "rgba.png" : "rgb.png");
    if (alpha)
        image.saveToFile(path, false);
    else {
        // The raw data goes in as four bytes a pixel, so the white variant is widened with an
        // alpha of 255. Saving `opaque` instead would leave the fourth quadrant orange, where
        // colourAt without alpha expects white.
        std::vector<unsigned char> white = pixels(false);
        std::vector<unsigned char> widened;
        for (size_t i = 0; i < white.size(); i += 3)
            widened.insert(widened.end(), {white[i], white[i + 1], white[i + 2], 255});
        image.initWithRawData(widened.data(), ssize_t(widened.size()), kSide, kSide, 8);
        image.saveToFile(path, true);
    }
    return readFile(path);
}

std::string jpeg(bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on a libjpeg error, so this function has no failure
    // path of its own.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as it grows. The pointer and the size are
    // final only after jpeg_finish_compress, and the caller has to free the buffer.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Sampling factors of 1 keep the colour channels at full resolution. Each 8 x 8 block then
    // lies inside one quadrant and holds a single flat colour, so little is lost. This has to
    // follow jpeg_set_defaults, which sets the factors itself.
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    // The scan script is built from the component settings, so it comes after the defaults and
    // before compression starts.
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> rgb = pixels(false);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[info.next_scanline * kSide * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string webp(bool lossless)
{
    uint8_t* out = nullptr;
    size_t size = 0;
    if (lossless) {
        const std::vector<unsigned char> rgba = pixels(true);
        // The encoder returns 0 on failure, which makes the file string empty. On success the
        // output buffer is libwebp's and is released with WebPFree once copied.
        size = WebPEncodeLosslessRGBA(rgba.data(), kSide, kSide, kSide * 4, &out);
    } else {
        const std::vector<unsigned char> rgb = pixels(false);
        size = WebPEncodeRGB(rgb.data(), kSide, kSide, kSide * 3, 95, &out);
    }
    std::string file(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return file;
}

std::string tiffPicture(const TempFolder& folder, bool alpha)
{
    const std::string path = folder.file(alpha ? "rgba.tif" : "rgb.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return "";
    const int channels = alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, alpha ? COMPRESSION_LZW : COMPRESSION_NONE);
    // Four rows a strip split the 16 rows into 4 strips, so the reader has to put several strips
    // together.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    if (alpha) {
        // Unassociated alpha means that the stored colours are not multiplied by it. The decoding
        // test expects the multiplied colours, so the multiplication has to happen on loading.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<unsigned char> data = pixels(alpha);
    for (int y = 0; y < kSide; ++y)
        TIFFWriteScanline(tif, &data[size_t(y) * kSide * channels], uint32_t(y), 0);
    // Closing writes out the remaining data and the directory, so the file can be read back only
    // after this.
    TIFFClose(tif);
    return readFile(path);
}

// Uncompressed true-colour TGA; 32 bits with alpha, rows from the top then.
std::string tga(bool alpha)
{
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = kSide;
    file[14] = kSide;
    file[16] = alpha ? 32 : 24;
    file[17] = alpha ? 0x28 : 0; // top row first, 8 alpha bits
    for (int row = 0; row < kSide; ++row) {
        // Without the top-first bit the first stored row is the lowest: row 0 holds y = 15 and row
        // 15 holds y = 0.
        const int y = alpha ? row : kSide - 1 - row;
        for (int x = 0; x < kSide; ++x) {
            const Rgba c = colourAt(x, y, alpha);
            file += {char(c.b), char(c.g), char(c.r)};
            if (alpha)
                file += char(c.a);
        }
    }
    return file;
}

std::string bmp()
{
    std::string file = "BM";
    const uint32_t rowBytes = kSide * 3; // 48, already a multiple of 4
    // The size is 54 header bytes plus 48 x 16 = 768 pixel bytes, 822 in all. The 54 written two
    // fields later is where the pixels start: 14 bytes of file header and 40 of info header.
    le32(file, 54 + rowBytes * kSide);
    le32(file, 0);
    le32(file, 54);
    le32(file, 40);
    le32(file, kSide);
    le32(file, kSide);
    le16(file, 1);
    le16(file, 24);
    // Six zero fields finish the 40-byte header, the first of them saying that the pixels are not
    // compressed. The positive height above means rows from the bottom, which the loop below
    // follows.
    for (int i = 0; i < 6; ++i)
        le32(file, 0);
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; ++x) {
            const Rgba c = colourAt(x, y, false);
            file += {char(c.b), char(c.g), char(c.r)};
        }
    return file;
}

std::string ppm()
{
    const std::vector<unsigned char> rgb = pixels(false);
    // The comment line checks that the header parser skips it. A single whitespace byte must
    // follow 255, since the pixel bytes begin right after it.
    return "P6\n# made by the test\n16 16\n255\n" + std::string(rgb.begin(), rgb.end());
}

// A GIF of the four colours whose LZW stream clears the table before each
// pixel, so that every code keeps 3 bits.
std::string gif()
{
    std::string file = "GIF89a";
    le16(file, kSide);
    le16(file, kSide);
    file += {char(0x81), 0, 0}; // global table of 4 colours
    // The length is given because the colours contain zero bytes, at which a plain C string would
    // end.
    file += std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff", 12);
    file += ',';
    le16(file, 0);
    le16(file, 0);
    le16(file, kSide);
    le16(file, kSide);
    file += char(0);
    file += char(2); // minimum code size: clear 4, end 5
    std::string stream;
    uint32_t bits = 0;
    int count = 0;
    // Codes are packed from the lowest bit up. At most 7 bits wait between calls, so a new code
    // makes at most 10 before whole bytes are taken off.
    auto put = [&](unsigned code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            stream += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // The first code after a clear adds no table entry, so the table never grows to where
            // codes need 4 bits. Without the clears the fixed width of 3 in `put` would be wrong.
            put(4);
            put(unsigned((y >= 8) * 2 + (x >= 8)));
        }
    put(5);
    // 256 pixels of two codes and the end code make 513 x 3 = 1539 bits, which is 192 bytes and 3
    // bits over. Those bits need this last byte, giving 193.
    if (count > 0)
        stream += char(bits & 0xFF);
    // A sub-block states its length in one byte, hence the limit of 255. The 193 bytes here fit in
    // one block, and the zero written after the loop ends the chain.
    for (size_t at = 0; at < stream.size(); at += 255) {
        const std::string block = stream.substr(at, 255);
        file += char(block.size());
        file += block;
    }
    file += {char(0), ';'};
    return file;
}

// Used with size 0 in the last test, where the size and not the path is the reason expected in the
// log.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

TEST(ImageFormats, EveryFormatDecodesToItsColours)
{
    TempFolder folder;
    const struct {
        const char* name;
        std::string file;
        Image::Format format;
        bool alpha;
        int tolerance; // lossy formats come back near their colours
        bool premultiplied; // colours kept multiplied by alpha
    } cases[] = {
        {"PNG RGB", png(folder, false), Image::Format::PNG, false, 0, false},
        {"PNG RGBA", png(folder, true), Image::Format::PNG, true, 0, true},
        {"baseline JPEG", jpeg(false), Image::Format::JPEG, false, 24, false},
        {"progressive JPEG", jpeg(true), Image::Format::JPEG, false, 24, false},
        {"lossy WebP", webp(false), Image::Format::WEBP, false, 40, false},
        {"lossless WebP with alpha", webp(true), Image::Format::WEBP, true, 0, true},
        {"TIFF RGB", tiffPicture(folder, false), Image::Format::TIFF, false, 0, false},
        {"TIFF LZW with unassociated alpha", tiffPicture(folder, true), Image::Format::TIFF, true, 1, true},
        {"TGA 24 bits from the bottom", tga(false), Image::Format::TGA, false, 0, false},
        {"TGA 32 bits from the top", tga(true), Image::Format::TGA, true, 0, false},
        {"BMP", bmp(), Image::Format::BMP, false, 0, false},
        {"PPM", ppm(), Image::Format::PPM, false, 0, false},
        {"GIF", gif(), Image::Format::GIF, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        // The empty check comes first, so a missing fixture is reported as such and not as a
        // decoding failure. The `continue` keeps the checks below off an image that did not load,
        // while the other formats still run.
        if (c.file.empty() || !image.initWithImageData(bytes(c.file), ssize_t(c.file.size()))) {
            ADD_FAILURE() << (c.file.empty() ? "fixture not made" : image.getFailureReason());
            continue;
        }
        EXPECT_EQ(image.getFileType(), c.format);
        EXPECT_EQ(image.getWidth(), kSide);
        EXPECT_EQ(image.getHeight(), kSide);
        EXPECT_EQ(image.hasAlpha(), c.alpha);
        // An image with alpha holds 1024 bytes and one without holds 768. The GIF falls in the
        // first group although its four colours are opaque.
        EXPECT_EQ(image.getDataLen(), kSide * kSide * (c.alpha ? 4 : 3));
        EXPECT_EQ(image.hasPremultipliedAlpha(), c.premultiplied);
        // The middle of each quadrant; a GIF's fourth colour is opaque white.
        const bool alphaColours = c.alpha && c.format != Image::Format::GIF;
        // These points lie well inside the quadrants, away from the edges where lossy formats mix
        // neighbouring colours.
        for (const auto& [x, y] : {std::pair{4, 4}, {12, 4}, {4, 12}, {12, 12}}) {
            Rgba want = colourAt(x, y, alphaColours);
            // Adding 127 before dividing rounds to the nearest value. The orange 200, 100, 50 at
            // alpha 128 becomes 100, 50, 25: for red, (25600 + 127) / 255 = 100.
            if (c.premultiplied)
                want = {(want.r * want.a + 127) / 255, (want.g * want.a + 127) / 255, (want.b * want.a + 127) / 255,
                        want.a};
            const Color4B got = image.getPixelColor(x, y);
            EXPECT_NEAR(got.r, want.r, c.tolerance) << x << ", " << y;
            EXPECT_NEAR(got.g, want.g, c.tolerance) << x << ", " << y;
            EXPECT_NEAR(got.b, want.b, c.tolerance) << x << ", " << y;
            EXPECT_EQ(got.a, want.a) << x << ", " << y;
        }
    }
}

TEST(ImageFormats, FormatIsChosenByContentNotByName)
{
    TempFolder folder;
    const std::string photo = jpeg(false), picture = png(folder, true);
    const struct {
        const char* name;
        // The table holds references. The temporary from webp(true) lives as long as the table
        // because brace initialisation of an aggregate extends it; a constructor taking the string
        // would not.
        const std::string& file;
        Image::Format format;
    } cases[] = {
        {"photo.png", photo, Image::Format::JPEG},
        {"picture.jpg", picture, Image::Format::PNG},
        {"noextension", webp(true), Image::Format::WEBP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        EXPECT_TRUE(image.initWithImageFile(folder.write(c.name, c.file)));
        EXPECT_EQ(image.getFileType(), c.format);
    }
}

TEST(ImageFormats, HeadersPastTheCapsAreRefusedBeforeDecoding)
{
    // A PNG claiming 65535 x 65535 with an empty picture stream.
    std::string ihdr = "IHDR";
    // With four bytes a pixel this size would need about 17 GB, a count that does not fit in 32
    // bits.
    be32(ihdr, 65535);
    be32(ihdr, 65535);
    ihdr += {8, 6, 0, 0, 0};
    std::string bigPng = "\x89PNG\r\n\x1a\n";
    be32(bigPng, 13);
    bigPng += ihdr;
    // A PNG checksum covers the chunk type and its data but not the length, which is why the type
    // is kept in the same string. Correct checksums leave the size as the thing to refuse.
    be32(bigPng, uint32_t(crc32(0, bytes(ihdr), uInt(ihdr.size()))));
    std::string idat = "IDAT";
    idat += std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    be32(bigPng, 8);
    bigPng += idat;
    be32(bigPng, uint32_t(crc32(0, bytes(idat), uInt(idat.size()))));
    be32(bigPng, 0);
    bigPng += "IEND";
    be32(bigPng, uint32_t(crc32(0, bytes(std::string("IEND")), 4)));

    const std::string bigJpeg =
        std::string("\xff\xd8\xff\xc0\x00\x11\x08\xff\xff\xff\xff\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00\xff\xd9", 23);

    // A lossless WebP header of 16384 x 16384 (the largest it can say).
    std::string bigWebp = "RIFF";
    // 18 counts the bytes after this field: 4 for WEBP, 4 for the chunk name, 4 for its length, 5
    // of payload and 1 of padding to an even length.
    le32(bigWebp, 18);
    bigWebp += "WEBPVP8L";
    le32(bigWebp, 5);
    bigWebp += char(0x2f);
    // Each side is stored less one in 14 bits. The last PPM case accepts a side of 16384, so this
    // header tests the limit on the whole picture, here 268435456 pixels, and not the one on a
    // side.
    le32(bigWebp, 16383u | 16383u << 14);
    bigWebp += char(0);

    // One grey strip of a 65535 x 65535 TIFF.
    std::string bigTiff = "II*";
    bigTiff += char(0);
    le32(bigTiff, 8);
    // Each entry is a tag, a type (3 for 16 bits, 4 for 32) and a value, in ascending tag order.
    // The strip offset 122 is the 8-byte header plus 2 + 9 x 12 + 4 bytes of directory, so another
    // entry would move it by 12. The strip length 16 matches the zeros appended at the end.
    const uint16_t entries[][3] = {{256, 4, 65535}, {257, 4, 65535}, {258, 3, 8},  {259, 3, 1}, {262, 3, 1},
                                   {273, 4, 122},   {277, 3, 1},     {278, 4, 65535}, {279, 4, 16}};
    le16(bigTiff, 9);
    for (const auto& e : entries) {
        le16(bigTiff, e[0]);
        le16(bigTiff, e[1]);
        le32(bigTiff, 1);
        if (e[1] == 3) {
            le16(bigTiff, e[2]);
            // A 16-bit value sits in the first half of the 4-byte value field, so the rest is
            // filled.
            le16(bigTiff, 0);
        } else {
            le32(bigTiff, e[2]);
        }
    }
    le32(bigTiff, 0);
    bigTiff += std::string(16, '\0');

    std::string bigTga(18, '\0');
    bigTga[2] = 2;
    bigTga[12] = bigTga[13] = bigTga[14] = bigTga[15] = char(0xff);
    bigTga[16] = 24;
    bigTga += std::string(30, '\0');

    std::string bigBmp = "BM";
    le32(bigBmp, 90);
    le32(bigBmp, 0);
    le32(bigBmp, 54);
    le32(bigBmp, 40);
    le32(bigBmp, 65535);
    le32(bigBmp, 65535);
    le16(bigBmp, 1);
    le16(bigBmp, 24);
    for (int i = 0; i < 6; ++i)
        le32(bigBmp, 0);
    bigBmp += std::string(36, '\0');

    std::string bigGif = "GIF89a";
    le16(bigGif, 65535);
    le16(bigGif, 65535);
    bigGif += std::string(3, '\0') + ",";
    // These zeros leave the frame's own width and height at 0, so the screen size above is the
    // only large size the file states.
    bigGif += std::string(16, '\0');

    // Carries its full 49152 bytes of pixels, as it has to decode. The case one pixel wider is
    // complete too, so its side is its only fault.
    const std::string widest = "P6\n16384 1\n255\n" + std::string(16384 * 3, '\x7f');
    const struct {
        const char* what;
        std::string file;
        bool read;
    } cases[] = {
        {"PNG 65535 x 65535", bigPng, false},
        {"JPEG 65535 x 65535", bigJpeg, false},
        {"WebP 16384 x 16384", bigWebp, false},
        {"TIFF 65535 x 65535", bigTiff, false},
        {"TGA 65535 x 65535", bigTga, false},
        {"BMP 65535 x 65535", bigBmp, false},
        {"GIF 65535 x 65535", bigGif, false},
        {"PPM 65535 x 65535", "P6\n65535 65535\n255\n" + std::string(64, '\0'), false},
        {"PPM one side past the cap", "P6\n16385 1\n255\n" + std::string(16385 * 3, '\0'), false},
        {"PPM one side at the cap", widest, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        const bool read = image.initWithImageData(bytes(c.file), ssize_t(c.file.size()));
        EXPECT_EQ(read, c.read);
        if (!c.read) {
            // Matching the reason shows that a file was refused for its size and not for its
            // missing pixel data.
            EXPECT_NE(image.getFailureReason().find("beyond the size cap"), std::string::npos)
                << image.getFailureReason();
            EXPECT_EQ(image.getData(), nullptr);
        }
    }
    Image image;
    ASSERT_FALSE(image.initWithImageData(bytes(bigPng), ssize_t(bigPng.size())));
    EXPECT_EQ(image.getFailureReason(), "a picture of 65535 x 65535 pixels is beyond the size cap");
}

TEST(ImageFormats, RefusingLoadersLogTheFileAsGivenAndTheReason)
{
    TempFolder folder;
    const std::string junk = folder.write("junk.png", "plain text, no picture");
    const std::string emptyList = folder.write("sheet.plist", "not a property list");
    const struct {
        const char* what;
        // addSpriteFramesWithFile is called without looking at a result, so the two sheet cases
        // return true themselves and rest on the logged line alone.
        std::function<bool()> load; // true when the load gave nothing
        // Compared in full. The missing image line mentions that there are no search paths, so it
        // holds only while none are set.
        std::string line;
    } cases[] = {
        {"missing image", [] { return Sprite::create("res/nope.png") == nullptr; },
         "Image: cannot load res/nope.png: no such file (there are no search paths to look in)"},
        {"undecodable image", [&] { return Sprite::create(junk) == nullptr; },
         "Image: cannot load " + junk + ": not a picture in a format that is read"},
        {"missing font", [] { return Label::createWithTTF("x", "fonts/nope.ttf", 12) == nullptr; },
         "Label: cannot load font fonts/nope.ttf: no such file"},
        {"font of no size", [] { return Label::createWithTTF("x", kFont, 0) == nullptr; },
         std::string("Label: cannot load font ") + kFont + ": size 0 is not from 1 to 4096"},
        {"missing bitmap font", [] { return Label::createWithBMFont("fonts/nope.fnt", "x") == nullptr; },
         "Label: cannot load bitmap font fonts/nope.fnt: no such file"},
        {"missing char map", [] { return Label::createWithCharMap("fonts/nope.plist") == nullptr; },
         "Label: cannot load char map fonts/nope.plist: no such file"},
        {"missing sheet",
         [] {
             SpriteFrameCache::getInstance()->addSpriteFramesWithFile("res/nope.plist");
             return true;
         },
         "SpriteFrameCache: cannot load res/nope.plist: no such file"},
        {"sheet that does not parse",
         [&] {
             SpriteFrameCache::getInstance()->addSpriteFramesWithFile(emptyList);
             return true;
         },
         "SpriteFrameCache: cannot load " + emptyList + ": not a property list"},
        {"frame name not in the cache", [] { return Sprite::createWithSpriteFrameName("nope.png") == nullptr; },
         "Sprite: no sprite frame named nope.png in the frame cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        const bool refused = c.load();
        // The capture ends before the checks, so that their failure messages are not swallowed and
        // the next case can start its own; googletest allows one capture of standard output at a
        // time.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(refused);
        // Equality, not a search, so a second line or a repeated message fails the case too.
        EXPECT_EQ(out, c.line + "\n");
    }
    // The Director is shared by the tests in this process, so its texture cache is emptied before
    // leaving.
    Director::getInstance()->getTextureCache()->removeAllTextures();
}
