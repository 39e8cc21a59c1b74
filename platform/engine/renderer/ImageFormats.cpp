#include "renderer/ImageFormats.h"

#include <png.h>
#include <stb/stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cc {
namespace image_formats {

namespace {

bool startsWith(const unsigned char* data, size_t size, const char* magic, size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// A TGA file has no signature: its header must name a colour map kind, an
// image kind and a pixel depth that TGA has, and a picture of some size.
bool looksLikeTga(const unsigned char* data, size_t size)
{
    if (size < 18)
        return false;
    const unsigned colourMap = data[1], kind = data[2], depth = data[16];
    const unsigned width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
    const bool knownKind = kind == 1 || kind == 2 || kind == 3 || kind == 9 || kind == 10 || kind == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return colourMap <= 1 && knownKind && knownDepth && width > 0 && height > 0;
}

// True when width x height fits the caps; otherwise sets the reason.
bool withinCaps(int64_t width, int64_t height, std::string& reason)
{
    if (width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
        width * height <= kMaxImagePixels)
        return true;
    reason = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels is beyond the size cap";
    return false;
}

void allocate(Picture& picture, int64_t width, int64_t height, bool alpha)
{
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.alpha = alpha;
    picture.pixels.resize(static_cast<size_t>(width * height * (alpha ? 4 : 3)));
}

// ---- PNG -----------------------------------------------------------------

bool decodePng(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data, size)) {
        reason = std::string("PNG: ") + png.image.message;
        return false;
    }
    if (!withinCaps(png.image.width, png.image.height, reason))
        return false;
    const bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    allocate(picture, png.image.width, png.image.height, alpha);
    if (!png_image_finish_read(&png.image, nullptr, picture.pixels.data(), 0, nullptr)) {
        reason = std::string("PNG: ") + png.image.message;
        return false;
    }
    return true;
}

// ---- WebP ----------------------------------------------------------------

bool decodeWebp(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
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
    const int stride = picture.width * (alpha ? 4 : 3);
    const uint8_t* done = alpha ? WebPDecodeRGBAInto(data, size, picture.pixels.data(), picture.pixels.size(), stride)
                                : WebPDecodeRGBInto(data, size, picture.pixels.data(), picture.pixels.size(), stride);
    if (!done) {
        reason = "WebP: the picture data is broken";
        return false;
    }
    return true;
}

// ---- TIFF ----------------------------------------------------------------

// The encoded bytes as a read-only file for libtiff.
struct MemoryFile {
    const unsigned char* data;
    uint64_t size;
    uint64_t offset;
};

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

tmsize_t memoryWrite(thandle_t, void*, tmsize_t) { return -1; }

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

int memoryClose(thandle_t) { return 0; }

toff_t memorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }

// libtiff's complaints become the reason instead of lines on stderr.
int keepTiffError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    auto* reason = static_cast<std::string*>(user);
    if (reason->empty())
        *reason = std::string("TIFF: ") + text;
    return 1;
}

int dropTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct TiffOptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

bool decodeTiff(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    MemoryFile file{data, size, 0};
    std::unique_ptr<TIFFOpenOptions, TiffOptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxImagePixels * 4));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepTiffError, &reason);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropTiffWarning, nullptr);
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "rm", &file, memoryRead, memoryWrite, memorySeek,
                                                            memoryClose, memorySize, nullptr, nullptr, options.get()));
    if (!tif) {
        if (reason.empty())
            reason = "TIFF: not a readable picture";
        return false;
    }
    uint32_t width = 0, height = 0;
    uint16_t samples = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!withinCaps(width, height, reason))
        return false;
    std::vector<uint32_t> raster(static_cast<size_t>(uint64_t(width) * height));
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        if (reason.empty())
            reason = "TIFF: the picture data is broken";
        return false;
    }
    reason.clear(); // warnings that libtiff reported as errors but recovered from
    const bool alpha = samples == 2 || samples >= 4;
    allocate(picture, width, height, alpha);
    unsigned char* out = picture.pixels.data();
    // libtiff gives colours multiplied by alpha; pictures keep them straight.
    for (uint32_t pixel : raster) {
        const unsigned a = TIFFGetA(pixel);
        const unsigned rgb[3] = {TIFFGetR(pixel), TIFFGetG(pixel), TIFFGetB(pixel)};
        for (unsigned c : rgb)
            *out++ = static_cast<unsigned char>(!alpha || a == 255 || a == 0 ? c : std::min(255u, (c * 255 + a / 2) / a));
        if (alpha)
            *out++ = static_cast<unsigned char>(a);
    }
    return true;
}

// ---- JPEG, TGA, BMP, GIF, PNM --------------------------------------------

std::string stbReason()
{
    const char* text = stbi_failure_reason();
    return text ? text : "no reason given";
}

bool decodeWithStb(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    if (size > static_cast<size_t>(INT32_MAX)) {
        reason = "the file is too large";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels)) {
        reason = "not a readable picture (" + stbReason() + ")";
        return false;
    }
    if (!withinCaps(width, height, reason))
        return false;
    const bool alpha = channels == 2 || channels == 4;
    int decodedWidth = 0, decodedHeight = 0, decodedChannels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, static_cast<int>(size), &decodedWidth, &decodedHeight, &decodedChannels,
                              alpha ? 4 : 3),
        stbi_image_free);
    if (!pixels) {
        reason = "the picture data is broken (" + stbReason() + ")";
        return false;
    }
    if (decodedWidth != width || decodedHeight != height) {
        reason = "the picture's size changed while it was read";
        return false;
    }
    allocate(picture, width, height, alpha);
    std::memcpy(picture.pixels.data(), pixels.get(), picture.pixels.size());
    return true;
}

} // namespace

Image::Format sniff(const unsigned char* data, size_t size)
{
    if (!data)
        return Image::Format::UNKNOWN;
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return Image::Format::PNG;
    if (startsWith(data, size, "\xff\xd8\xff", 3))
        return Image::Format::JPEG;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return Image::Format::WEBP;
    if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4))
        return Image::Format::TIFF;
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        return Image::Format::GIF;
    if (startsWith(data, size, "BM", 2))
        return Image::Format::BMP;
    if (size >= 3 && data[0] == 'P' && (data[1] == '5' || data[1] == '6') &&
        (data[2] == ' ' || data[2] == '\n' || data[2] == '\r' || data[2] == '\t'))
        return Image::Format::PPM;
    if (looksLikeTga(data, size))
        return Image::Format::TGA;
    return Image::Format::UNKNOWN;
}

bool decode(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    picture = Picture();
    reason.clear();
    picture.format = sniff(data, size);
    bool ok = false;
    switch (picture.format) {
    case Image::Format::PNG: ok = decodePng(data, size, picture, reason); break;
    case Image::Format::WEBP: ok = decodeWebp(data, size, picture, reason); break;
    case Image::Format::TIFF: ok = decodeTiff(data, size, picture, reason); break;
    case Image::Format::JPEG:
    case Image::Format::TGA:
    case Image::Format::BMP:
    case Image::Format::GIF:
    case Image::Format::PPM: ok = decodeWithStb(data, size, picture, reason); break;
    default: reason = "not a picture in a format that is read";
    }
    if (!ok)
        picture = Picture();
    return ok;
}

} // namespace image_formats
} // namespace cc
