// An engine image: decoded pixels in memory, read from PNG, JPEG, WebP,
// TIFF, TGA, BMP, GIF, binary PNM and PVR files, bare or inside a "CCZ!" or
// gzip wrapper (the format chosen by content, see ImageFormats.h) and written to PNG files with libpng and JPEG files with
// stb's writer. Files are found through FileUtils. PNG pictures with alpha
// are premultiplied on load while PNG_PREMULTIPLIED_ALPHA_ENABLED is on;
// TIFF and WebP pictures with alpha always are; PVR ones when their header
// says so (version 3) or isPVRImagesHavePremultipliedAlpha (version 2); the
// others stay straight. PVR pixels of every uncompressed format are widened
// to 8 bits a channel, their mipmap levels kept.
// A picture with alpha decodes to RGBA8888, one without to RGB888, grey
// pictures are expanded to colour.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/Types.h"
#include "renderer/Texture2D.h"

namespace cc {

// Pictures larger than this are refused from their header, before any pixel
// is allocated: each side at most 16384 pixels, both together at most 2^26.
constexpr int64_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

class Image : public Ref {
public:
    // The first three keep the numbers scripts have seen from getFileType.
    enum class Format { PNG, RAW_DATA, UNKNOWN, JPEG, WEBP, TIFF, TGA, BMP, GIF, PPM, PVR };

    Image();
    ~Image() override;

    // Resolves the name through FileUtils and decodes the file; a refusal
    // logs one line naming the file as given and the reason, and so does a
    // picture read in spite of a library's warning (a JPEG's extraneous
    // bytes), once, with the warning.
    bool initWithImageFile(const std::string& path);
    // Decodes an encoded picture held in memory; getFailureReason tells why
    // it was refused.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // RGBA pixels with 8 bits per component, rows packed from the top; false
    // when dataLen is shorter than width x height x 4 bytes.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMulti = false);

    // The pixels; null before a successful init.
    unsigned char* getData() { return _data.empty() ? nullptr : _data.data(); }
    ssize_t getDataLen() const { return static_cast<ssize_t>(_data.size()); }
    Format getFileType() const { return _fileType; }
    Texture2D::PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getBitPerPixel() const;
    bool hasAlpha() const { return _renderFormat == Texture2D::PixelFormat::RGBA8888; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    // Why the last init refused its input; empty after a success.
    const std::string& getFailureReason() const { return _failureReason; }

    // Pixels are never kept compressed; a PVR file's mipmap levels are kept
    // (getMipmap(0) is getData's level), other pictures have one level.
    bool isCompressed() const { return false; }
    int getNumberOfMipmaps() const { return _data.empty() ? 0 : 1 + static_cast<int>(_mipmaps.size()); }
    // The pixels of a level in the picture's layout; empty past the last.
    const std::vector<unsigned char>& getMipmap(int level) const;
    // The pixel at (x, y) as kept (premultiplied when the picture is), y
    // counted from the top row; transparent black outside the picture. RGB
    // pictures give alpha 255.
    Color4B getPixelColor(int x, int y) const;

    // Whether PNG pictures with alpha are premultiplied on load (on by
    // default); pictures already loaded keep their pixels.
    static bool PNG_PREMULTIPLIED_ALPHA_ENABLED;
    static void setPNGPremultipliedAlphaEnabled(bool enabled) { PNG_PREMULTIPLIED_ALPHA_ENABLED = enabled; }
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool isPVRImagesHavePremultipliedAlpha();

    // Writes a PNG file (a name ending in ".png") with straight alpha, or a
    // JPEG file (".jpg" or ".jpeg", never with alpha); isToRGB drops the
    // alpha channel of a PNG.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

private:
    void reset();

    std::vector<unsigned char> _data;
    std::vector<std::vector<unsigned char>> _mipmaps;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    Texture2D::PixelFormat _renderFormat = Texture2D::PixelFormat::NONE;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;
    std::string _failureReason;
    // The decoder's warning of the last init, for initWithImageFile's log.
    std::string _warning;
};

} // namespace cc
