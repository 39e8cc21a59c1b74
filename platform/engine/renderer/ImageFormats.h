// Decoding of encoded pictures, the format chosen by the bytes alone: PNG
// through libpng (the samples as stored: no gamma correction), WebP through
// libwebp, TIFF through libtiff, JPEG through libjpeg-turbo (ImageJpeg.cpp),
// GIF (its first frame) through giflib (ImageGif.cpp), binary PNM through
// stb_image, TGA and BMP by our own reader (ImageBitmaps.cpp), and PVR
// textures with uncompressed pixels
// (ImagePvr.cpp); any of them may come inside a "CCZ!" (zlib) or gzip
// wrapper. Every decoder reads the picture's size first and refuses one
// beyond the caps of Image.h before any pixel is allocated.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/Image.h"

namespace cc {
namespace image_formats {

// Decoded pixels, rows packed from the top: RGBA when alpha, RGB otherwise;
// premultiplied tells that the colours are already multiplied by alpha.
struct Picture {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    bool alpha = false;
    bool premultiplied = false;
    Image::Format format = Image::Format::UNKNOWN;
    // The mipmap levels after the first (PVR), each in the pixels' layout.
    std::vector<std::vector<unsigned char>> mipmaps;
    // What the library recovered from, for the loader's log (its first
    // warning); empty when nothing was amiss.
    std::string warning;
};

// Owns a png_image for one read or write.
struct PngImage {
    png_image image;
    PngImage()
    {
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

// Unsigned integers stored little- or big-endian at p.
inline uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t be32(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// True when width x height fits the caps of Image.h; otherwise sets the
// reason.
bool withinCaps(int64_t width, int64_t height, std::string& reason);
// Sizes the picture's pixels: RGBA when alpha, RGB otherwise.
void allocate(Picture& picture, int64_t width, int64_t height, bool alpha);

// JPEG pictures as RGB (ImageJpeg.cpp); GIF pictures as RGBA, the first
// frame on its screen, the rest of the screen transparent (ImageGif.cpp).
bool decodeJpeg(const unsigned char* data, size_t size, Picture& picture, std::string& reason);
bool decodeGif(const unsigned char* data, size_t size, Picture& picture, std::string& reason);

// TGA and BMP pictures (ImageBitmaps.cpp), as picture.format says.
bool decodeBitmap(const unsigned char* data, size_t size, Picture& picture, std::string& reason);

// The format the bytes announce, UNKNOWN when none.
Image::Format sniff(const unsigned char* data, size_t size);

// Decodes the bytes into picture; on failure returns false and sets reason.
// TIFF and WebP pictures with alpha come premultiplied, the others straight.
bool decode(const unsigned char* data, size_t size, Picture& picture, std::string& reason);

// PVR version 2 or 3 headers; decodePvr reads the uncompressed pixel
// formats into RGBA or RGB, every mipmap level, and refuses compressed ones
// with a reason naming the format.
bool isPvr(const unsigned char* data, size_t size);
bool decodePvr(const unsigned char* data, size_t size, Picture& picture, std::string& reason);

// The size of the PVR file whose header the bytes begin with, once the
// header is one that is read and within the caps; else false and the reason.
bool pvrFileSize(const unsigned char* data, size_t size, uint64_t& fileSize, std::string& reason);

// What the first bytes of a picture tell of its whole file.
struct HeaderJudgement {
    // The most bytes the file can hold for the picture its header names:
    // the pixels as the format stores them at its worst packing, with
    // kMetadataRoom for everything else; 0 when the header does not tell
    // (TIFF, whose directory may lie anywhere).
    uint64_t most = 0;
    // Nothing past `most` is ever read (PVR, WebP, PNM and the first frame
    // of a GIF), so a longer stream is cut there rather than refused.
    bool restIsUnread = false;
    // The bytes needed before the header can be judged (a JPEG's frame
    // header comes after its other segments); 0 once judged.
    size_t wants = 0;
    // The picture, for reasons: "a PNG of 16 x 16 pixels".
    std::string what;
};

// Room for what a file holds beside its pixels (metadata, profiles,
// palettes, comments).
constexpr uint64_t kMetadataRoom = 4u << 20;

// A picture judged by its first bytes alone: false with the reason when they
// are no picture in a format that is read, a wrapper again, or a header that
// names a picture beyond the caps.
bool judgeHeader(const unsigned char* data, size_t size, HeaderJudgement& judged, std::string& reason);

// A "CCZ!" or gzip wrapper; unwrap inflates it into out. The picture inside
// is judged by its header once its first 64 bytes are out (more for a JPEG
// whose frame header comes later, up to kMetadataRoom), and the stream is
// inflated no further than the most that header allows: past it a gzip
// stream is cut where nothing more is read, and refused otherwise.
bool isWrapped(const unsigned char* data, size_t size);
bool unwrap(const unsigned char* data, size_t size, std::vector<unsigned char>& out, std::string& reason);
// The bytes unwrap has inflated in this process, on every thread.
uint64_t unwrappedBytes();

// Multiplies the colours of RGBA pixels by their alpha, in place.
void premultiply(unsigned char* rgba, size_t pixelCount);
// The straight colours of premultiplied RGBA pixels, in place.
void unpremultiply(unsigned char* rgba, size_t pixelCount);

// Writes pixels (RGB, or RGBA when alpha) to a JPEG file; JPEG has no alpha,
// so alpha is dropped. quality is 1 to 100.
bool writeJpeg(const std::string& path, const unsigned char* pixels, int width, int height, bool alpha, int quality);

} // namespace image_formats
} // namespace cc
