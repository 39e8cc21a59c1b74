/*
 * Recognises a picture by its leading bytes and decodes it to packed 8-bit RGB or RGBA rows.
 * decode resets the result, peels off at most one wrapper, takes the format from sniff and passes
 * the bytes to that format's decoder; those defined here check the header's size with withinCaps
 * before allocate sizes the pixels. judgeHeader uses the same sniff on the start of a picture and
 * works out the most bytes such a file can take, or how many bytes it must see first. Refusals
 * travel through one reason string, which the libpng and libtiff callbacks write into as well. The
 * rest converts between straight and premultiplied alpha and writes JPEG files through stb.
 */
#include "renderer/ImageFormats.h"

#include <png.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cc {
namespace image_formats {

namespace {

// The length is passed in, not measured, because some signatures contain a zero byte ("II*\0").
bool startsWith(const unsigned char* data, size_t size, const char* magic, size_t length)
{
    // The size test comes first, so memcmp does not read past short input.
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// A TGA file has no signature: its header must name a colour map kind, an
// image kind and a pixel depth that TGA has, and a picture of some size.
bool looksLikeTga(const unsigned char* data, size_t size)
{
    // 18 bytes is the whole fixed TGA header. judgeTga and decodeTga index into it without a size
    // check of their own and rely on this one.
    if (size < 18)
        return false;
    const unsigned colourMap = data[1], kind = data[2], depth = data[16];
    const unsigned width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
    // Kinds 9 to 11 are the RLE forms of 1 to 3.
    const bool knownKind = kind == 1 || kind == 2 || kind == 3 || kind == 9 || kind == 10 || kind == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return colourMap <= 1 && knownKind && knownDepth && width > 0 && height > 0;
}

// ---- PNG -----------------------------------------------------------------

// The encoded bytes libpng reads from.
struct PngSource {
    const unsigned char* data;
    size_t size;
    // Bytes already handed out; it stays at or below size, so size - at cannot wrap.
    size_t at;
};

// libpng expects exactly `length` bytes or an error; there is no short read. png_error does not
// return, so the copy below it runs only when enough bytes are left.
void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "the file is cut short");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// libpng's complaints become the reason; its warnings are dropped.
void keepPngError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = std::string("PNG: ") + message;
    // libpng does not allow an error handler to return. The message is stored first, and its
    // temporary strings are gone by the end of that statement, so the jump skips no destructor
    // here.
    png_longjmp(png, 1);
}

void dropPngWarning(png_structp, png_const_charp) {}

// Reads the rows of the picture as 8-bit RGB or RGBA samples as they are
// stored: palettes, low depths and tRNS expanded, 16-bit samples scaled,
// grey made colour, and no gamma correction (gAMA, sRGB and iCCP are not
// applied). libpng reports errors by longjmp: nothing in this frame needs
// destroying; the pixels and row pointers live in the caller's frame.
bool readPngRows(png_structp png, png_infop info, PngSource* source, Picture* picture, std::vector<png_bytep>* rows,
                 std::string* reason)
{
    // A libpng error in any call below lands here a second time with a non-zero value;
    // keepPngError has filled the reason by then.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, readPngBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!withinCaps(width, height, *reason))
        return false;
    const int colourType = png_get_color_type(png, info);
    // A tRNS chunk counts as alpha because png_set_expand turns it into a full alpha channel, even
    // for palette, grey or RGB pictures.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // The conversions must be requested before png_read_update_info, which works out the row size
    // they lead to.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Makes png_read_image run all passes of an interlaced picture over the same rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below assume this packed stride, and libpng writes a full row through each.
    // A 100-pixel RGBA picture must report 400 bytes; any other figure would make rows overlap or
    // overrun the buffer.
    if (png_get_rowbytes(png, info) != size_t(width) * (alpha ? 4 : 3)) {
        *reason = "PNG: the pixel layout does not read";
        return false;
    }
    allocate(*picture, width, height, alpha);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = picture->pixels.data() + size_t(y) * width * (alpha ? 4 : 3);
    // The reading stops after the pixels: chunks behind them are not looked at. Colours are left
    // unmultiplied by alpha.
    png_read_image(png, rows->data());
    return true;
}

// Owns everything that must outlive a longjmp out of readPngRows: the source, the row pointers and
// the libpng structures. These are released on one path, whether the read succeeded or not.
bool decodePng(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, keepPngError, dropPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Accepts a null png, so this covers a failure of either create call.
        png_destroy_read_struct(&png, nullptr, nullptr);
        reason = "PNG: libpng could not start";
        return false;
    }
    // Starts at 0 because sniff only looked at the signature; libpng reads it again itself.
    PngSource source{data, size, 0};
    std::vector<png_bytep> rows;
    const bool read = readPngRows(png, info, &source, &picture, &rows, &reason);
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

// ---- WebP ----------------------------------------------------------------

bool decodeWebp(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    // WebPGetFeatures parses the headers only, so the size and animation checks cost no decoding.
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        reason = "WebP: not a readable picture";
        return false;
    }
    if (features.has_animation) {
        reason = "WebP: animated pictures are not read";
        return false;
    }
    if (!withinCaps(features.width, features.height, reason))
        return false;
    const bool alpha = features.has_alpha != 0;
    allocate(picture, features.width, features.height, alpha);
    // Rows are packed with no padding: 100 pixels take 400 bytes with alpha, 300 without.
    const int stride = picture.width * (alpha ? 4 : 3);
    const uint8_t* done = alpha ? WebPDecodeRGBAInto(data, size, picture.pixels.data(), picture.pixels.size(), stride)
                                : WebPDecodeRGBInto(data, size, picture.pixels.data(), picture.pixels.size(), stride);
    if (!done) {
        reason = "WebP: the picture data is broken";
        return false;
    }
    // libwebp's RGBA output has straight alpha, so the colours are multiplied here and the picture
    // marked to match.
    if (alpha) {
        premultiply(picture.pixels.data(), picture.pixels.size() / 4);
        picture.premultiplied = true;
    }
    return true;
}

// ---- TIFF ----------------------------------------------------------------

// The encoded bytes as a read-only file for libtiff.
struct MemoryFile {
    const unsigned char* data;
    uint64_t size;
    // May lie past size after a seek; memoryRead then returns 0.
    uint64_t offset;
};

// Gives fewer bytes than asked near the end and 0 at or past it, as a file read would.
tmsize_t memoryRead(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (length < 0 || file->offset >= file->size)
        return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(length), file->size - file->offset);
    std::memcpy(buffer, file->data + file->offset, count);
    file->offset += count;
    return static_cast<tmsize_t>(count);
}

// Fails every write, as the bytes are read-only.
tmsize_t memoryWrite(thandle_t, void*, tmsize_t) { return -1; }

// Moves the offset without touching the data. An unknown whence or a sum that would not fit 64
// bits returns -1 and leaves the offset alone; a position past the end is accepted.
toff_t memorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const uint64_t base = whence == SEEK_CUR ? file->offset : whence == SEEK_END ? file->size : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return static_cast<toff_t>(-1);
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    file->offset = base + offset;
    return file->offset;
}

// Nothing to release: the MemoryFile sits on decodeTiff's stack and the bytes belong to the
// caller.
int memoryClose(thandle_t) { return 0; }

toff_t memorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }

// libtiff's complaints become the reason instead of lines on stderr.
int keepTiffError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    // Longer messages are cut to 255 characters.
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    auto* reason = static_cast<std::string*>(user);
    // Keeps the first complaint, since later ones tend to follow from it. This relies on the
    // reason being empty at the start, which decode sees to.
    if (reason->empty())
        *reason = std::string("TIFF: ") + text;
    // Non-zero tells libtiff the message is handled, so its global handler does not print it too.
    return 1;
}

// Returns 1 for the same purpose as keepTiffError, but discards the text.
int dropTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct TiffOptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

bool decodeTiff(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    // Declared before tif so that it is destroyed after it: libtiff may still call the memory
    // functions while closing.
    MemoryFile file{data, size, 0};
    std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options(TIFFOpenOptionsAlloc());
    // Limits any single libtiff allocation to 2^26 x 4 = 2^28 bytes, the size of an RGBA raster at
    // the pixel cap.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxImagePixels * 4));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepTiffError, &reason);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropTiffWarning, nullptr);
    // "r" opens for reading and "m" turns off memory mapping, which is why the two mapping
    // callbacks can be null.
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "rm", &file, memoryRead, memoryWrite, memorySeek,
                                                            memoryClose, memorySize, nullptr, nullptr, options.get()));
    if (!tif) {
        if (reason.empty())
            reason = "TIFF: not a readable picture";
        return false;
    }
    // A missing size tag leaves its zero in place, and withinCaps refuses zero.
    uint32_t width = 0, height = 0;
    uint16_t samples = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // The defaulted form supplies 1 when the tag is absent.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!withinCaps(width, height, reason))
        return false;
    std::vector<uint32_t> raster(static_cast<size_t>(uint64_t(width) * height));
    // Asks for rows from the top, where libtiff's plain call gives them from the bottom. The final
    // 0 means it carries on after an error where it can, so a success may still have left a
    // complaint in the reason.
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        if (reason.empty())
            reason = "TIFF: the picture data is broken";
        return false;
    }
    reason.clear(); // warnings that libtiff reported as errors but recovered from
    // Decided by the sample count alone: 1 (grey) or 3 (RGB) gives RGB, while 2 (grey and alpha)
    // or 4 and more gives RGBA.
    const bool alpha = samples == 2 || samples >= 4;
    allocate(picture, width, height, alpha);
    unsigned char* out = picture.pixels.data();
    // libtiff gives colours multiplied by alpha; the picture keeps them so.
    for (uint32_t pixel : raster) {
        *out++ = static_cast<unsigned char>(TIFFGetR(pixel));
        *out++ = static_cast<unsigned char>(TIFFGetG(pixel));
        *out++ = static_cast<unsigned char>(TIFFGetB(pixel));
        if (alpha)
            *out++ = static_cast<unsigned char>(TIFFGetA(pixel));
    }
    picture.premultiplied = alpha;
    return true;
}

// ---- PNM -----------------------------------------------------------------

std::string stbReason()
{
    // Points to stb's own static text and may be null, so it is copied into a string with a
    // fallback.
    const char* text = stbi_failure_reason();
    return text ? text : "no reason given";
}

bool decodePnm(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    // stb takes the length as an int; a larger size would turn negative or wrap in the casts
    // below.
    if (size > static_cast<size_t>(INT32_MAX)) {
        reason = "PNM: the file is too large";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // Reads the header only, so an oversized picture is refused before stb allocates its pixels.
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels)) {
        reason = "PNM: the header is broken";
        return false;
    }
    if (!withinCaps(width, height, reason))
        return false;
    int decodedWidth = 0, decodedHeight = 0, decodedChannels = 0;
    // The final 3 asks for RGB whatever the file holds, so grey "P5" samples are repeated into
    // three channels. decodedChannels receives the file's own count, not 3.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, static_cast<int>(size), &decodedWidth, &decodedHeight, &decodedChannels, 3),
        stbi_image_free);
    if (!pixels) {
        reason = "PNM: the picture data is broken (" + stbReason() + ")";
        return false;
    }
    // The copy below takes its length from the first reading of the size, so stb's buffer must
    // have the same dimensions.
    if (decodedWidth != width || decodedHeight != height) {
        reason = "the picture's size changed while it was read";
        return false;
    }
    allocate(picture, width, height, false);
    std::memcpy(picture.pixels.data(), pixels.get(), picture.pixels.size());
    return true;
}

// The file stb's writer fills, and whether every write went through.
struct OutputFile {
    std::FILE* file;
    bool failed;
};

// stb's callback returns nothing, so a short write is remembered in the flag for writeJpeg to test
// at the end.
void writeToFile(void* context, void* data, int size)
{
    auto* output = static_cast<OutputFile*>(context);
    if (size > 0 && std::fwrite(data, 1, static_cast<size_t>(size), output->file) != static_cast<size_t>(size))
        output->failed = true;
}

} // namespace

// The common gate before pixels are allocated. Zero and negative sides fail too, with the same
// reason text.
bool withinCaps(int64_t width, int64_t height, std::string& reason)
{
    // Both sides are tested before the product, so it is at most 2^28 when computed. 16384 x 4096
    // is exactly 2^26 and passes; 16384 x 4097 does not.
    if (width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
        width * height <= kMaxImagePixels)
        return true;
    reason = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels is beyond the size cap";
    return false;
}

// Expects a size that withinCaps has accepted: the casts to int and the byte count, at most 2^28,
// rely on it. It leaves the premultiplied flag alone; decoders set that themselves.
void allocate(Picture& picture, int64_t width, int64_t height, bool alpha)
{
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.alpha = alpha;
    picture.pixels.resize(static_cast<size_t>(width * height * (alpha ? 4 : 3)));
}

// Multiplies in place and rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 =
// 100. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0.
void premultiply(unsigned char* rgba, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c)
            rgba[c] = static_cast<unsigned char>((rgba[c] * a + 127) / 255);
    }
}

// Undoes premultiply as far as rounding allows: 100 at alpha 128 gives (25500 + 64) / 128 = 199,
// not the 200 it may have come from. Alpha 0 yields black instead of a division by zero, and a
// colour greater than its alpha, such as 200 at alpha 100, is held at 255.
void unpremultiply(unsigned char* rgba, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c)
            rgba[c] = static_cast<unsigned char>(a == 0 ? 0 : std::min(255u, (rgba[c] * 255u + a / 2) / a));
    }
}

// Expects packed rows of 4 bytes a pixel with alpha, 3 without. Alpha is dropped, not blended, so
// premultiplied colours go out as they are. Bad arguments are refused before the file is opened,
// which would already empty an existing one.
bool writeJpeg(const std::string& path, const unsigned char* pixels, int width, int height, bool alpha, int quality)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> rgb;
    if (alpha) {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        rgb.resize(count * 3);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&rgb[i * 3], &pixels[i * 4], 3);
        // Points into rgb, which therefore has to live until the writer is done.
        pixels = rgb.data();
    }
    OutputFile output{std::fopen(path.c_str(), "wb"), false};
    if (!output.file)
        return false;
    // The 3 is the channel count, true for both cases after the copy above. A quality outside 1 to
    // 100 is moved to the nearer end.
    const bool written = stbi_write_jpg_to_func(writeToFile, &output, width, height, 3, pixels,
                                                std::clamp(quality, 1, 100)) != 0;
    // Closing flushes buffered bytes, so a full disk may show up only here. It runs even when the
    // encoder failed, before the file is removed.
    const bool closed = std::fclose(output.file) == 0;
    if (written && closed && !output.failed)
        return true;
    // Leaves no half-written picture under the requested name.
    std::remove(path.c_str());
    return false;
}

// Goes from definite signatures to the weakest evidence. Null data and unmatched bytes both give
// UNKNOWN.
Image::Format sniff(const unsigned char* data, size_t size)
{
    if (!data)
        return Image::Format::UNKNOWN;
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return Image::Format::PNG;
    // The start-of-image marker and the 0xFF that opens the next one; judgeJpeg counts on these
    // three bytes.
    if (startsWith(data, size, "\xff\xd8\xff", 3))
        return Image::Format::JPEG;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return Image::Format::WEBP;
    // The number 42 in little-endian or big-endian order, after the letters that name that order.
    if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4))
        return Image::Format::TIFF;
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        return Image::Format::GIF;
    if (startsWith(data, size, "BM", 2))
        return Image::Format::BMP;
    // The white space after the digit is required, because two letters alone would match too much.
    // The text forms "P1" to "P3" are not accepted.
    if (size >= 3 && data[0] == 'P' && (data[1] == '5' || data[1] == '6') &&
        (data[2] == ' ' || data[2] == '\n' || data[2] == '\r' || data[2] == '\t'))
        return Image::Format::PPM;
    if (isPvr(data, size))
        return Image::Format::PVR;
    // Must stay last: it tests plausible header values, which a file of another format could
    // happen to have.
    if (looksLikeTga(data, size))
        return Image::Format::TGA;
    return Image::Format::UNKNOWN;
}

namespace {

std::string pictureOf(const char* format, int64_t width, int64_t height)
{
    return std::string("a ") + format + " of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// PNG: the filtered rows of every interlace pass, stored in deflate's stored
// blocks at worst, split into IDAT chunks of at least a hundred bytes.
bool judgePng(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason)
{
    // The signature, then the IHDR chunk: length, name, width, height, depth, colour type.
    if (size < 29 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return true; // the decoder says what is wrong
    // The unsigned 32-bit values go into 64 bits, so a huge side stays positive and fails the cap.
    const int64_t width = be32(data + 16), height = be32(data + 20);
    if (!withinCaps(width, height, reason))
        return false;
    const unsigned depth = data[24], colourType = data[25];
    // Palette and grey pictures have one channel, and unknown colour types are counted the same
    // way.
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // No PNG depth is above 16, so a larger byte does not raise the bound.
    const uint64_t bits = uint64_t(channels) * std::min(depth, 16u);
    uint64_t filtered = 0;
    // Byte 28 is the interlace method, the last byte of IHDR; 1 means seven passes.
    if (data[28] == 1) {
        // Each pass as the loop uses it: first column, first row, column step, row step.
        static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : kPasses) {
            // Rounds up the pixels a pass takes from a row. For the second pass, starting at
            // column 4 with step 8, a width of 5 gives (5 - 4 + 7) / 8 = 1 and a width of 4 gives
            // 0.
            const int64_t columns = (width - pass[0] + pass[2] - 1) / pass[2];
            const int64_t rows = (height - pass[1] + pass[3] - 1) / pass[3];
            // A pass without pixels stores no rows, so not even filter bytes are counted.
            if (columns > 0 && rows > 0)
                filtered += uint64_t(rows) * (1 + (uint64_t(columns) * bits + 7) / 8);
        }
    } else {
        // The 1 is each row's filter byte. 100 x 50 pixels of 8-bit RGBA come to 50 x 401 = 20050
        // bytes, and the eighth added below makes 22556 before the metadata room.
        filtered = uint64_t(height) * (1 + (uint64_t(width) * bits + 7) / 8);
    }
    judged.most = filtered + filtered / 8 + kMetadataRoom;
    judged.what = pictureOf("PNG", width, height);
    return true;
}

// JPEG: the frame header (SOF) follows other segments; every sample coded at
// its worst (16-bit Huffman codes with 11-bit values, each byte stuffed) takes
// under 8 bytes, 12 with 12-bit samples, on blocks of up to 16 x 16 pixels.
// Markers are found as libjpeg finds them: bytes before a 0xFF are skipped
// (it warns of them), then fill bytes.
bool judgeJpeg(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason)
{
    // Past the start-of-image marker, which sniff has matched.
    size_t at = 2;
    for (;;) {
        while (at < size && data[at] != 0xff)
            ++at;
        // Ends on the last 0xFF of a run, so the byte after `at` is the marker code.
        while (at + 1 < size && data[at + 1] == 0xff)
            ++at; // fill bytes
        // The marker and its length field take four bytes. `at` may already be far past the data
        // after a long segment: with 100 bytes given, a segment at 20 of length 500 moves it to
        // 522, and 526 bytes are wanted.
        if (at + 4 > size) {
            judged.wants = at + 4;
            return true;
        }
        const unsigned marker = data[at + 1];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2; // no length
            continue;
        }
        // Start of scan or end of image: a frame header must come before either.
        if (marker == 0xda || marker == 0xd9) {
            reason = "JPEG: no frame header before its scans";
            return false;
        }
        // Big-endian, counting its own two bytes but not the marker, hence the 2 added when
        // skipping.
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        // C4, C8 and CC lie in the frame range but stand for Huffman tables, a reserved code and
        // arithmetic coding settings.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (!frame) {
            at += 2 + length;
            continue;
        }
        if (at + 10 > size) {
            judged.wants = at + 10;
            return true;
        }
        const unsigned precision = data[at + 4];
        // JPEG stores the height first. A height of 0, which the standard lets a later marker fill
        // in, is refused by withinCaps.
        const int64_t height = data[at + 5] << 8 | data[at + 6], width = data[at + 7] << 8 | data[at + 8];
        const unsigned components = data[at + 9];
        if (!withinCaps(width, height, reason))
            return false;
        // Sides are rounded up to whole 16-pixel blocks, with every component counted at full
        // size. 100 x 50 with 3 components is 112 x 64 x 3 = 21504 samples, so 172032 bytes at 8
        // each.
        const uint64_t samples = uint64_t((width + 15) / 16 * 16) * uint64_t((height + 15) / 16 * 16) * components;
        judged.most = samples * (precision > 8 ? 12 : 8) + kMetadataRoom;
        judged.what = pictureOf("JPEG", width, height);
        return true;
    }
}

// WebP: its RIFF size, no more than a lossless picture coded at its worst
// (four 15-bit codes a pixel, under 8 bytes) and its other chunks.
bool judgeWebp(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        reason = "WebP: not a readable picture";
        return false;
    }
    if (!withinCaps(features.width, features.height, reason))
        return false;
    judged.what = pictureOf("WebP", features.width, features.height);
    // The RIFF size field leaves out the 8 bytes of the tag and the field itself.
    const uint64_t riff = uint64_t(le32(data + 4)) + 8;
    judged.most = uint64_t(features.width) * uint64_t(features.height) * 8 + kMetadataRoom;
    // The claimed size is tested against the worst case before it replaces it as the bound.
    if (riff > judged.most) {
        reason = "WebP: its RIFF size of " + std::to_string(riff) + " bytes is more than " + judged.what +
                 " can take (" + std::to_string(judged.most) + ")";
        return false;
    }
    judged.most = riff;
    judged.restIsUnread = true;
    return true;
}

// BMP: rows as stored, or RLE at its worst (two bytes a pixel and an end of
// line a row).
bool judgeBmp(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason)
{
    // 30 bytes reach to the end of the bit depth at 28, the furthest field read here.
    if (size < 30)
        return true;
    const uint32_t headerSize = le32(data + 14);
    int64_t width = 0, height = 0;
    unsigned bits = 0;
    if (headerSize == 12) {
        width = le16(data + 18), height = le16(data + 20), bits = le16(data + 24);
    } else {
        // The signed 32-bit height is widened before it is negated, so even the lowest value does
        // not overflow.
        width = int32_t(le32(data + 18)), height = int32_t(le32(data + 22)), bits = le16(data + 28);
        height = height < 0 ? -height : height;
    }
    if (!withinCaps(width, height, reason))
        return false;
    // Takes the larger of the two layouts. At width 100, 24-bit rows need 300 bytes against 202
    // for RLE, while 8-bit rows need 100, so 202 counts. Limiting the depth to 64 keeps a false
    // one from inflating the result.
    const uint64_t row = std::max<uint64_t>((uint64_t(width) * std::min(bits, 64u) + 31) / 32 * 4, uint64_t(width) * 2 + 2);
    judged.most = row * uint64_t(height) + kMetadataRoom;
    judged.what = pictureOf("BMP", width, height);
    return true;
}

// TGA: RLE at its worst, a packet header to each pixel.
bool judgeTga(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason)
{
    // No size check is needed: sniff answers TGA only for 18 bytes or more.
    const int64_t width = le16(data + 12), height = le16(data + 14);
    if (!withinCaps(width, height, reason))
        return false;
    // A 24-bit pixel costs 1 + 3 = 4 bytes, and 15 bits round up to 2 bytes plus the header.
    judged.most = uint64_t(width) * uint64_t(height) * (1 + (data[16] + 7) / 8) + kMetadataRoom;
    judged.what = pictureOf("TGA", width, height);
    (void)size;
    return true;
}

// GIF: the first frame is all that is read; its codes are at most 12 bits a
// pixel, in blocks of 255 bytes.
bool judgeGif(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason)
{
    if (size < 10)
        return true;
    // The logical screen size, which directly follows the six signature bytes.
    const int64_t width = le16(data + 6), height = le16(data + 8);
    if (!withinCaps(width, height, reason))
        return false;
    // Two bytes a pixel exceed the 12-bit code, which leaves room for the block lengths.
    judged.most = uint64_t(width) * uint64_t(height) * 2 + kMetadataRoom;
    judged.restIsUnread = true;
    judged.what = pictureOf("GIF", width, height);
    return true;
}

// Binary PNM: "P5" or "P6", width, height and the largest value as text
// (comments between), one white space, then the samples.
bool judgePnm(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason)
{
    size_t at = 2;
    int64_t numbers[3] = {};
    for (int64_t& number : numbers) {
        // Repeats because comments and white space may follow each other in any number before a
        // value.
        for (;;) {
            while (at < size && std::isspace(data[at]))
                ++at;
            if (at < size && data[at] == '#') {
                while (at < size && data[at] != '\n')
                    ++at;
                continue;
            }
            break;
        }
        if (at >= size) {
            // Asks for a little more than was given. Nothing is carried over, so the next call
            // parses the header from its start.
            judged.wants = size + 64;
            return true;
        }
        if (!std::isdigit(data[at])) {
            reason = "PNM: the header is broken";
            return false;
        }
        // Stops adding digits once the value is above the pixel cap, so a long run cannot
        // overflow. Such a width or height is still far over the side cap and is refused below.
        while (at < size && std::isdigit(data[at]) && number <= kMaxImagePixels)
            number = number * 10 + (data[at++] - '0');
    }
    // The last number touches the end of the data, so more of its digits may follow; it cannot be
    // trusted yet.
    if (at >= size) {
        judged.wants = size + 64;
        return true;
    }
    if (!withinCaps(numbers[0], numbers[1], reason))
        return false;
    const uint64_t channels = data[1] == '6' ? 3 : 1, sampleBytes = numbers[2] > 255 ? 2 : 1;
    // An exact size, not a worst case: `at` stands on the white space after the largest value.
    // "P6\n4 2\n255\n" leaves it at 10, so the file takes 11 + 4 x 2 x 3 = 35 bytes.
    judged.most = at + 1 + uint64_t(numbers[0]) * uint64_t(numbers[1]) * channels * sampleBytes;
    judged.restIsUnread = true;
    judged.what = pictureOf("PNM", numbers[0], numbers[1]);
    return true;
}

} // namespace

// Judges a picture from its leading bytes without decoding. False means refusal with a reason.
// True may come with `most` set, with `wants` set when the header goes on past the data, or with
// neither when the decoder is left to explain.
bool judgeHeader(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason)
{
    // Clears what an earlier call with fewer bytes may have left.
    judged = HeaderJudgement();
    if (isWrapped(data, size)) {
        reason = "a wrapped picture inside another wrapper is not read";
        return false;
    }
    switch (sniff(data, size)) {
    case Image::Format::UNKNOWN: reason = "not a picture in a format that is read"; return false;
    case Image::Format::PVR:
        judged.restIsUnread = true;
        judged.what = "a PVR";
        return pvrFileSize(data, size, judged.most, reason);
    case Image::Format::WEBP: return judgeWebp(data, size, judged, reason);
    case Image::Format::PNG: return judgePng(data, size, judged, reason);
    case Image::Format::JPEG: return judgeJpeg(data, size, judged, reason);
    case Image::Format::BMP: return judgeBmp(data, size, judged, reason);
    case Image::Format::TGA: return judgeTga(data, size, judged, reason);
    case Image::Format::GIF: return judgeGif(data, size, judged, reason);
    case Image::Format::PPM: return judgePnm(data, size, judged, reason);
    // TIFF ends up here: its directory can lie anywhere in the file, so the first bytes give no
    // bound.
    default: return true;
    }
}

// The entry point for encoded bytes. On failure the picture is empty and the reason is set; null
// data is refused as an unknown format.
bool decode(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    picture = Picture();
    reason.clear();
    if (data && isWrapped(data, size)) {
        // One wrapper, around a picture that is not wrapped again (unwrap
        // judges the picture's header).
        std::vector<unsigned char> inner;
        if (!unwrap(data, size, inner, reason))
            return false;
        // Goes one level deep, as judgeHeader refuses a wrapper inside a wrapper. `inner` must
        // outlive the call, since the decoders read from it directly.
        return decode(inner.data(), inner.size(), picture, reason);
    }
    // Set before the decoder runs because decodeBitmap chooses between TGA and BMP by it.
    picture.format = sniff(data, size);
    bool ok = false;
    switch (picture.format) {
    case Image::Format::PNG: ok = decodePng(data, size, picture, reason); break;
    case Image::Format::WEBP: ok = decodeWebp(data, size, picture, reason); break;
    case Image::Format::TIFF: ok = decodeTiff(data, size, picture, reason); break;
    case Image::Format::TGA:
    case Image::Format::BMP: ok = decodeBitmap(data, size, picture, reason); break;
    case Image::Format::JPEG: ok = decodeJpeg(data, size, picture, reason); break;
    case Image::Format::GIF: ok = decodeGif(data, size, picture, reason); break;
    case Image::Format::PPM: ok = decodePnm(data, size, picture, reason); break;
    case Image::Format::PVR: ok = decodePvr(data, size, picture, reason); break;
    default: reason = "not a picture in a format that is read";
    }
    // A decoder may fail after allocating or partly filling the pixels; this drops them along with
    // the format.
    if (!ok)
        picture = Picture();
    return ok;
}

} // namespace image_formats
} // namespace cc
