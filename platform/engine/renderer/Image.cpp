/*
 * Loads pictures from files, encoded bytes or raw pixels into one in-memory form, 8-bit RGB or
 * RGBA, and writes them out as PNG or JPEG. Loading a file resolves the path, reads the bytes and
 * passes them to initWithImageData(), which leaves the decoding to image_formats and takes over
 * the result. Each init function starts with reset(), so a failed load leaves no pixels of an
 * earlier picture. ImageNamedBy scopes set a name per thread that the log lines add to say which
 * file asked for the picture.
 */
#include "renderer/Image.h"

#include <png.h>

#include <cstring>

#include "platform/FileUtils.h"
#include "renderer/ImageFormats.h"
#include "renderer/ImageNamedBy.h"

namespace cc {

namespace {

// Only `text` is lowered, and only its ASCII letters, so `suffix` must be given in lower case:
// "A.PNG" matches ".png".
bool endsWith(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[text.size() - suffix.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != suffix[i])
            return false;
    }
    return true;
}

// The file that named the pictures loaded on this thread (ImageNamedBy).
thread_local const std::string* t_namedBy = nullptr;

} // namespace

// Keeps a pointer and no copy, so `file` must outlive this object. The name before it is saved in
// _outer and put back by the destructor, so scopes must end in the reverse order of their start.
// An empty name leaves the outer one in force.
ImageNamedBy::ImageNamedBy(const std::string& file) : _outer(t_namedBy) { t_namedBy = file.empty() ? _outer : &file; }

ImageNamedBy::~ImageNamedBy() { t_namedBy = _outer; }

const std::string* ImageNamedBy::current() { return t_namedBy; }

Image::Image() = default;

Image::~Image() = default;

// Leaves _filePath alone: initWithImageFile() sets it before initWithImageData() resets again, and
// it has to survive that.
void Image::reset()
{
    _data.clear();
    _mipmaps.clear();
    _width = _height = 0;
    _fileType = Format::UNKNOWN;
    _renderFormat = Texture2D::PixelFormat::NONE;
    _hasPremultipliedAlpha = false;
    _failureReason.clear();
    _warning.clear();
}

int Image::getBitPerPixel() const
{
    switch (_renderFormat) {
    case Texture2D::PixelFormat::RGBA8888: return 32;
    case Texture2D::PixelFormat::RGB888: return 24;
    default: return 0;
    }
}

namespace {

// Where a name not found was looked for: nothing for an absolute path, else
// the search paths (the first few of many, and how many more).
std::string searchedPaths(const std::string& path)
{
    if (path.empty() || FileUtils::getInstance()->isAbsolutePath(path))
        return "";
    constexpr size_t kNamed = 4;
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    if (paths.empty())
        return " (there are no search paths to look in)";
    // With six paths the text reads " (looked in 6 search paths: a, b, c, d and 2 more)".
    std::string text = " (looked in " + std::to_string(paths.size()) + (paths.size() == 1 ? " search path" : " search paths");
    for (size_t i = 0; i < paths.size() && i < kNamed; ++i)
        text += (i == 0 ? ": " : ", ") + paths[i];
    if (paths.size() > kNamed)
        text += " and " + std::to_string(paths.size() - kNamed) + " more";
    return text + ")";
}

} // namespace

bool Image::initWithImageFile(const std::string& path)
{
    reset();
    _filePath = FileUtils::getInstance()->fullPathForFilename(path);
    if (_filePath.empty()) {
        // Set after reset(), which clears the reason, so that the log line at the end can print
        // it.
        _failureReason = "no such file";
    } else {
        Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
        if (data.isNull())
            _failureReason = "the file does not read";
        else if (initWithImageData(data.getBytes(), data.getSize())) {
            if (!_warning.empty())
                log("Image: %s%s%s%s: %s (the picture is used)", path.c_str(), t_namedBy ? " (named by " : "",
                    t_namedBy ? t_namedBy->c_str() : "", t_namedBy ? ")" : "", _warning.c_str());
            return true;
        }
    }
    // The three kinds of failure meet here: no file, an unreadable file, and data that does not
    // decode. The search paths are added only when the name was not found.
    log("Image: cannot load %s%s%s%s: %s%s", path.empty() ? "(no name)" : path.c_str(), t_namedBy ? " (named by " : "",
        t_namedBy ? t_namedBy->c_str() : "", t_namedBy ? ")" : "", _failureReason.c_str(),
        _filePath.empty() ? searchedPaths(path).c_str() : "");
    return false;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen)
{
    reset();
    if (!data || dataLen <= 0) {
        _failureReason = "no data";
        return false;
    }
    image_formats::Picture picture;
    // decode() fills a local picture and gives the reason on failure, so a picture that does not
    // decode leaves this image empty.
    if (!image_formats::decode(data, static_cast<size_t>(dataLen), picture, _failureReason))
        return false;
    _data = std::move(picture.pixels);
    _mipmaps = std::move(picture.mipmaps);
    _width = picture.width;
    _height = picture.height;
    _fileType = picture.format;
    _renderFormat = picture.alpha ? Texture2D::PixelFormat::RGBA8888 : Texture2D::PixelFormat::RGB888;
    _hasPremultipliedAlpha = picture.premultiplied;
    _warning = std::move(picture.warning);
    // Only PNG pixels with straight alpha are converted here; a picture the decoder marks as
    // premultiplied is skipped, as a second pass would darken its colours. The flag is updated
    // along with the pixels because saveToFile() relies on it.
    if (picture.alpha && !picture.premultiplied && _fileType == Format::PNG && PNG_PREMULTIPLIED_ALPHA_ENABLED) {
        image_formats::premultiply(_data.data(), _data.size() / 4);
        _hasPremultipliedAlpha = true;
    }
    return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                            bool preMulti)
{
    reset();
    if (!data || width <= 0 || height <= 0 || bitsPerComponent != 8)
        return false;
    // Raw data is taken as four bytes a pixel, so 2 by 3 pixels need 24 bytes. The casts come
    // before the product so that it is not computed in int.
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The sign is tested first, since a negative length cast to size_t would pass as a huge one.
    // Bytes beyond `length` are ignored.
    if (dataLen < 0 || static_cast<size_t>(dataLen) < length)
        return false;
    _data.assign(data, data + length);
    _width = width;
    _height = height;
    _fileType = Format::RAW_DATA;
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMulti;
    return true;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB)
{
    // The name's ending alone picks the format; another ending writes nothing and returns false.
    const bool png = endsWith(filename, ".png");
    const bool jpeg = endsWith(filename, ".jpg") || endsWith(filename, ".jpeg");
    if (_data.empty() || (!png && !jpeg))
        return false;
    const size_t count = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    if (jpeg)
        return image_formats::writeJpeg(filename, _data.data(), _width, _height, hasAlpha(), 90);

    // Files hold straight alpha; without alpha the colours are written as
    // kept (premultiplied ones as over black).
    const bool alpha = hasAlpha() && !isToRGB;
    std::vector<unsigned char> converted;
    const unsigned char* pixels = _data.data();
    if (hasAlpha() && isToRGB) {
        converted.resize(count * 3);
        // Copies the first three of each four bytes and so drops alpha: pixel 2 goes from bytes 8
        // to 10 to bytes 6 to 8.
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&converted[i * 3], &_data[i * 4], 3);
        pixels = converted.data();
    } else if (alpha && _hasPremultipliedAlpha) {
        // Works on a copy, so the picture in memory stays premultiplied.
        converted = _data;
        image_formats::unpremultiply(converted.data(), count);
        pixels = converted.data();
    }

    image_formats::PngImage image;
    image.image.width = static_cast<png_uint_32>(_width);
    image.image.height = static_cast<png_uint_32>(_height);
    image.image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The row stride of 0 lets libpng work it out from the width and format, for rows without
    // padding. It returns 0 on failure.
    return png_image_write_to_file(&image.image, filename.c_str(), 0, pixels, 0, nullptr) != 0;
}

namespace {

bool s_pvrHavePremultipliedAlpha = false;

} // namespace

// Read when a picture is decoded; changing it does not convert pictures already loaded.
bool Image::PNG_PREMULTIPLIED_ALPHA_ENABLED = true;

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_pvrHavePremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::isPVRImagesHavePremultipliedAlpha() { return s_pvrHavePremultipliedAlpha; }

// Level 0 is the picture itself and level n is _mipmaps[n - 1]: with two mipmaps, levels 0 to 2
// give data. Other levels give an empty vector, static so that the returned reference stays valid.
const std::vector<unsigned char>& Image::getMipmap(int level) const
{
    static const std::vector<unsigned char> kNone;
    if (level == 0)
        return _data;
    return level > 0 && static_cast<size_t>(level) <= _mipmaps.size() ? _mipmaps[static_cast<size_t>(level) - 1]
                                                                          : kNone;
}

Color4B Image::getPixelColor(int x, int y) const
{
    if (_data.empty() || x < 0 || y < 0 || x >= _width || y >= _height)
        return Color4B(0, 0, 0, 0);
    const size_t channels = hasAlpha() ? 4 : 3;
    // In an RGB picture 4 pixels wide, the pixel at x 1, y 2 starts at (2 * 4 + 1) * 3 = 27.
    const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * channels;
    if (offset + channels > _data.size())
        return Color4B(0, 0, 0, 0);
    const unsigned char* pixel = _data.data() + offset;
    // The colour is returned as stored, so it is premultiplied if the picture is; RGB pixels count
    // as opaque.
    return Color4B(pixel[0], pixel[1], pixel[2], channels == 4 ? pixel[3] : 255);
}

} // namespace cc
