// PVR textures as sprite-sheet packers write them: version 2 and 3 headers
// written here byte by byte, every uncompressed pixel format, mipmap levels,
// the premultiplied flag, bare and inside "CCZ!" and gzip wrappers; loaded as
// an image, as a texture drawn on the headless GL context and as the page of
// a sprite sheet. Compressed formats, cut files and hostile headers are
// refused with a line naming why.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "2d/Director.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/headless/GLViewImpl.h"
#include "renderer/Image.h"
#include "renderer/ImageFormats.h"
#include "renderer/TextureCache.h"
#include "pixel_bytes.h"
#include "temp_folder.h"

using namespace cc;

namespace {

constexpr int kSide = 16;

// Quadrants: red, green / blue, and white with alpha 0.
Rgba sourceAt(int x, int y)
{
    if (y < kSide / 2)
        return x < kSide / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    return x < kSide / 2 ? Rgba{0, 0, 255, 255} : Rgba{255, 255, 255, 0};
}

// A pixel format: its names in both headers, how a source pixel is written
// and what the reader gives back for it. Luminance formats write the red
// channel as their intensity.
struct Format {
    const char* name;
    unsigned v2type;
    uint64_t v3format;
    int bytes;
    bool alpha;
};

const Format kFormats[] = {
    {"RGBA8888", 0x12, 0x0808080861626772ull, 4, true}, {"BGRA8888", 0x1a, 0x0808080861726762ull, 4, true},
    {"RGBA4444", 0x10, 0x0404040461626772ull, 2, true}, {"RGBA5551", 0x11, 0x0105050561626772ull, 2, true},
    {"RGB565", 0x13, 0x0005060500626772ull, 2, false},  {"RGB888", 0x15, 0x0008080800626772ull, 3, false},
    {"A8", 0x1b, 0x0000000800000061ull, 1, true},       {"I8", 0x16, 0x000000080000006cull, 1, false},
    {"AI88", 0x17, 0x000008080000616cull, 2, true},
};

void put16(std::string& out, unsigned v)
{
    out += char(v & 0xff);
    out += char(v >> 8 & 0xff);
}
void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void writePixel(std::string& out, const std::string& format, const Rgba& c)
{
    const unsigned r = c.r, g = c.g, b = c.b, a = c.a;
    if (format == "RGBA8888")
        out += {char(r), char(g), char(b), char(a)};
    else if (format == "BGRA8888")
        out += {char(b), char(g), char(r), char(a)};
    else if (format == "RGBA4444")
        put16(out, (r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | a >> 4);
    else if (format == "RGBA5551")
        put16(out, (r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | a >> 7);
    else if (format == "RGB565")
        put16(out, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    else if (format == "RGB888")
        out += {char(r), char(g), char(b)};
    else if (format == "A8")
        out += char(a);
    else if (format == "I8")
        out += char(r);
    else if (format == "AI88")
        out += {char(r), char(a)};
}

// What the reader gives for a source pixel written in the format.
Rgba readBack(const std::string& format, const Rgba& c)
{
    if (format == "A8")
        return {0, 0, 0, c.a};
    if (format == "I8")
        return {c.r, c.r, c.r, 255};
    if (format == "AI88")
        return {c.r, c.r, c.r, c.a};
    if (format == "RGB565" || format == "RGB888")
        return {c.r, c.g, c.b, 255};
    return c;
}

// The levels of a side-16 picture: the quadrants, then solid colours.
const Rgba kLevelColours[] = {{255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 255, 255}};

Rgba levelAt(int level, int x, int y) { return level == 0 ? sourceAt(x, y) : kLevelColours[(level - 1) % 4]; }

std::string pixelData(const Format& format, int levels)
{
    std::string out;
    for (int level = 0; level < levels; ++level) {
        const int side = level < 31 ? std::max(kSide >> level, 1) : 1;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                writePixel(out, format.name, levelAt(level, x, y));
    }
    return out;
}

// Version 2: 13 little-endian words, the tag "PVR!" in the twelfth.
std::string pvrV2(const Format& format, int levels, unsigned type = 0)
{
    const std::string pixels = pixelData(format, levels);
    std::string out;
    for (uint32_t word : {52u, uint32_t(kSide), uint32_t(kSide), uint32_t(levels - 1),
                          (type ? type : format.v2type) | (levels > 1 ? 0x100u : 0u) | (format.alpha ? 0x8000u : 0u),
                          uint32_t(pixels.size()), uint32_t(format.bytes * 8), 0u, 0u, 0u, 0u, 0x21525650u, 1u})
        put32(out, word);
    return out + pixels;
}

// Version 3: "PVR\3", flags, the 64-bit format, colour space, channel type,
// height, width, depth, surfaces, faces, levels and the metadata's length.
std::string pvrV3(const Format& format, int levels, bool premultiplied, uint64_t formatWord = 0,
                  uint32_t height = kSide, uint32_t width = kSide, const std::string& metadata = "abcd")
{
    const uint64_t pixelFormat = formatWord ? formatWord : format.v3format;
    std::string out;
    put32(out, 0x03525650);
    put32(out, premultiplied ? 2 : 0);
    put32(out, uint32_t(pixelFormat));
    put32(out, uint32_t(pixelFormat >> 32));
    // Channel type: unsigned shorts (4) for the packed layouts, else unsigned bytes.
    const std::string name = format.name;
    const uint32_t channelType = name == "RGBA4444" || name == "RGBA5551" || name == "RGB565" ? 4 : 0;
    for (uint32_t word : {0u, channelType, height, width, 1u, 1u, 1u, uint32_t(levels), uint32_t(metadata.size())})
        put32(out, word);
    return out + metadata + pixelData(format, levels);
}

std::string ccz(const std::string& inner)
{
    uLongf length = compressBound(inner.size());
    std::string packed(length, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(inner.data()),
             inner.size());
    packed.resize(length);
    std::string out = "CCZ!";
    out += {0, 0, 0, 2, 0, 0, 0, 0};
    const uint32_t size = uint32_t(inner.size());
    out += {char(size >> 24), char(size >> 16 & 0xff), char(size >> 8 & 0xff), char(size & 0xff)};
    return out + packed;
}

std::string gzip(const std::string& inner)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, inner.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(inner.data()));
    stream.avail_in = static_cast<uInt>(inner.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A file in each wrapper: its name's ending and its bytes.
struct Wrapped {
    const char* ending;
    std::string bytes;
};
std::vector<Wrapped> wrappings(const std::string& bare)
{
    return {{".pvr", bare}, {".pvr.ccz", ccz(bare)}, {".pvr.gz", gzip(bare)}};
}

Rgba pixelOf(const Image& image, int x, int y)
{
    const Color4B c = image.getPixelColor(x, y);
    return {c.r, c.g, c.b, c.a};
}

// A headless view cleared to black, and a scene to draw in.
class PvrDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createWithRect("pvr", Rect(0, 0, 64, 64), 1.0f, false);
        ASSERT_TRUE(view->isOpenGLReady()) << "no headless GL context";
        director->setOpenGLView(view);
        director->setClearColor(Color4F(0, 0, 0, 1));
        scene = Scene::create();
        director->replaceScene(scene);
    }
    void TearDown() override
    {
        director->setOpenGLView(nullptr);
        director->setClearColor(Color4F(0, 0, 0, 0));
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        director->getTextureCache()->removeAllTextures();
    }
    Rgba drawnAt(int x, int y)
    {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], 255};
    }
    // The sprite at the view's bottom left, scaled, drawn once.
    void draw(Sprite* sprite, float scale)
    {
        scene->removeAllChildren();
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setScale(scale);
        scene->addChild(sprite);
        director->mainLoop(1.0f / 60);
    }

    Director* director = Director::getInstance();
    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
};

TEST(PvrImage, EveryUncompressedFormatOfBothVersionsReadsBareAndWrapped)
{
    TempFolder folder;
    for (const Format& format : kFormats) {
        for (int version : {2, 3}) {
            const std::string bare = version == 2 ? pvrV2(format, 1) : pvrV3(format, 1, false);
            for (const Wrapped& file : wrappings(bare)) {
                SCOPED_TRACE(std::string(format.name) + " v" + std::to_string(version) + file.ending);
                const std::string path = folder.write(std::string("p") + file.ending, file.bytes);
                Image* image = new Image();
                if (!image->initWithImageFile(path)) {
                    ADD_FAILURE() << image->getFailureReason();
                    image->release();
                    continue;
                }
                EXPECT_EQ(image->getFileType(), Image::Format::PVR);
                EXPECT_EQ(image->getWidth(), kSide);
                EXPECT_EQ(image->getHeight(), kSide);
                EXPECT_EQ(image->hasAlpha(), format.alpha);
                EXPECT_EQ(image->getNumberOfMipmaps(), 1);
                for (int y : {0, 7, 8, 15})
                    for (int x : {0, 7, 8, 15})
                        EXPECT_EQ(pixelOf(*image, x, y), readBack(format.name, sourceAt(x, y))) << x << ", " << y;
                image->release();
            }
        }
    }
}

// Levels below the first are kept, each at half the side; the premultiplied
// flag is the header's in version 3 and the engine's setting in version 2.
TEST(PvrImage, MipmapsAndThePremultipliedFlag)
{
    const Format& rgba = kFormats[0];
    const struct {
        std::string bytes;
        bool setting, premultiplied;
    } cases[] = {
        {pvrV3(rgba, 5, true), false, true},  {pvrV3(rgba, 5, false), true, false},
        {pvrV2(rgba, 5), true, true},         {pvrV2(rgba, 5), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes.substr(0, 3) == "PVR" ? "version 3" : "version 2") + ", setting " +
                     (c.setting ? "on" : "off"));
        Image::setPVRImagesHavePremultipliedAlpha(c.setting);
        Image* image = new Image();
        if (!image->initWithImageData(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                      static_cast<ssize_t>(c.bytes.size()))) {
            ADD_FAILURE() << image->getFailureReason();
            image->release();
            continue;
        }
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
        EXPECT_EQ(image->getNumberOfMipmaps(), 5);
        for (int level = 1; level < 5 && level < image->getNumberOfMipmaps(); ++level) {
            const std::vector<unsigned char>& pixels = image->getMipmap(level);
            const size_t side = size_t(kSide >> level);
            EXPECT_EQ(pixels.size(), side * side * 4) << level;
            if (pixels.size() != side * side * 4)
                continue;
            const Rgba last{pixels[pixels.size() - 4], pixels[pixels.size() - 3], pixels[pixels.size() - 2],
                            pixels.back()};
            EXPECT_EQ(last, kLevelColours[level - 1]) << level;
        }
        EXPECT_TRUE(image->getMipmap(5).empty());
        image->release();
    }
    Image::setPVRImagesHavePremultipliedAlpha(false);
}

// Compressed formats, files cut short and headers that name more than the
// file holds are refused, each with the reason in the loader's line.
TEST(PvrImage, CompressedCutAndHostileFilesAreRefused)
{
    TempFolder folder;
    const Format& rgba = kFormats[0];
    const std::string whole = pvrV3(rgba, 1, false);
    std::string hugeCcz = "CCZ!";
    hugeCcz += {0, 0, 0, 2, 0, 0, 0, 0, char(0xff), char(0xff), char(0xff), char(0xff)};
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"pvrtc4.pvr", pvrV2(rgba, 1, 0x19), "PVR: compressed pixel format PVRTC4 is not read by this GL context"},
        {"etc1.pvr", pvrV2(rgba, 1, 0x36), "PVR: compressed pixel format ETC1 is not read by this GL context"},
        {"pvrtc.pvr.ccz", ccz(pvrV3(rgba, 1, false, 3)),
         "PVR: compressed pixel format PVRTC 4bpp RGBA is not read by this GL context"},
        {"etc.pvr", pvrV3(rgba, 1, false, 6), "PVR: compressed pixel format ETC1 is not read by this GL context"},
        {"float.pvr", pvrV3(rgba, 1, false, 0x2020202061626772ull), "PVR: pixel format r32g32b32a32 is not read"},
        {"cut.pvr", whole.substr(0, whole.size() - 1), "PVR: the file holds 1079 bytes, its header names 1080"},
        {"cut.pvr.gz", gzip(whole).substr(0, 40), "gzip: the packed data is cut short or damaged"},
        {"wide.pvr", pvrV3(rgba, 1, false, 0, 8192, 8192, ""),
         "PVR: the file holds 1076 bytes, its header names 268435508"},
        {"capped.pvr", pvrV3(rgba, 1, false, 0, 0xffffffffu, 0xffffffffu),
         "PVR: a picture of 4294967295 x 4294967295 pixels is beyond the size cap"},
        {"levels.pvr", pvrV3(rgba, 1000, false).substr(0, 2000),
         "PVR: 1000 mipmap levels for a picture of 16 x 16 pixels"},
        {"metadata.pvr", [&] {
             std::string bytes = whole;
             bytes[48] = bytes[49] = bytes[50] = bytes[51] = char(0xff);
             return bytes;
         }(),
         "PVR: the file holds 1080 bytes, its header names 4294968371"},
        {"huge.ccz", hugeCcz + std::string(64, 'x'),
         "CCZ: an unpacked length of 4294967295 bytes is beyond the size cap"},
        {"short.ccz", [&] {
             std::string bytes = ccz(whole);
             bytes[15] = char(bytes[15] + 1);
             return bytes;
         }(),
         "CCZ: the data unpacks to 1080 bytes, the header names 1081"},
        {"twice.pvr.gz", gzip(ccz(whole)), "a wrapped picture inside another wrapper is not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, c.bytes);
        Image* image = new Image();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(image->initWithImageFile(path));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(image->getFailureReason(), c.reason);
        EXPECT_NE(out.find("Image: cannot load " + path + ": " + c.reason), std::string::npos) << out;
        image->release();
    }
}

// A wrapper is judged by the header of the picture inside once its first
// bytes are out: 16 MB of packed zeros, a header beyond the caps or a second
// wrapper are refused after at most 64 unpacked bytes, and a gzip wrapper
// stops at the file size a PVR header gives (1080 bytes for this one).
TEST(PvrImage, AWrapperStopsAtWhatThePicturesHeaderAllows)
{
    TempFolder folder;
    const std::string whole = pvrV3(kFormats[0], 1, false);
    const std::string zeros(16 << 20, '\0');
    // A PNG signature and IHDR chunk naming 100000 x 100000 pixels.
    const std::string ihdr = {'I', 'H', 'D', 'R', 0, 1, char(0x86), char(0xa0), 0, 1, char(0x86), char(0xa0), 8, 6, 0, 0, 0};
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), uInt(ihdr.size()));
    const std::string widePng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12) + ihdr +
                                std::string{char(crc >> 24), char(crc >> 16 & 0xff), char(crc >> 8 & 0xff), char(crc & 0xff)};
    const struct {
        const char* name;
        std::string bytes;
        std::string reason; // empty: the picture loads
        uint64_t unpacked;  // at most
    } cases[] = {
        {"zeros.gz", gzip(zeros), "not a picture in a format that is read", 64},
        {"zeros.ccz", ccz(zeros), "not a picture in a format that is read", 64},
        {"capped.pvr.gz", gzip(pvrV3(kFormats[0], 1, false, 0, 0xffffffffu, 0xffffffffu) + zeros),
         "PVR: a picture of 4294967295 x 4294967295 pixels is beyond the size cap", 64},
        {"wide.png.gz", gzip(widePng + zeros), "a picture of 100000 x 100000 pixels is beyond the size cap", 64},
        {"twice.pvr.gz", gzip(ccz(whole + zeros)), "a wrapped picture inside another wrapper is not read", 64},
        {"padded.pvr.gz", gzip(whole + zeros), "", 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, c.bytes);
        Image* image = new Image();
        const uint64_t before = image_formats::unwrappedBytes();
        testing::internal::CaptureStdout();
        const bool loaded = image->initWithImageFile(path);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_LE(image_formats::unwrappedBytes() - before, c.unpacked);
        if (c.reason.empty()) {
            EXPECT_TRUE(loaded) << image->getFailureReason();
            EXPECT_EQ(pixelOf(*image, 3, 3), sourceAt(3, 3));
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(image->getFailureReason(), c.reason);
            EXPECT_NE(out.find("Image: cannot load " + path + ": " + c.reason), std::string::npos) << out;
        }
        image->release();
    }
}

// A gzip stream of head, then `count` copies of unit, then tail, deflated
// piece by piece so that the bare bytes are never held whole.
std::string gzipOfRepeats(const std::string& head, const std::string& unit, size_t count, const std::string& tail)
{
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    auto feed = [&](const std::string& bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (size_t i = 0; i < count; ++i)
        feed(unit, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// The process's peak resident memory in KiB; resetPeak sets it to what is
// resident now.
long peakKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string be32Bytes(uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)}; }

// A PNG chunk with its CRC.
std::string pngChunk(const std::string& name, const std::string& body)
{
    const std::string named = name + body;
    return be32Bytes(uint32_t(body.size())) + named +
           be32Bytes(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(named.data()), uInt(named.size()))));
}

// A gzip-wrapped PNG, JPEG or WebP of 16 x 16 pixels followed by 160 MiB
// that packs to about 160 KB costs what its header allows, not what the
// wrapper inflates to: the load is refused with the reason, and the peak
// resident memory grows by less than 48 MiB (inflated whole, the 160 MiB
// would pass it). So is a JPEG whose frame header hides behind 5 MiB of
// other segments.
TEST(PvrImage, AWrappedPictureCostsWhatItsHeaderAllows)
{
    const std::string zeros(1 << 20, '\0');
    const size_t megabytes = 160;
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) +
                            pngChunk("IHDR", be32Bytes(16) + be32Bytes(16) + std::string{8, 6, 0, 0, 0}) +
                            be32Bytes(uint32_t(megabytes << 20)) + "zzZz";
    // SOI, then a baseline frame header: 8-bit samples, 16 x 16, 3 components.
    const std::string sof = std::string("\xff\xd8\xff\xc0\0\x11\x08\0\x10\0\x10\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 21);
    const std::string comment = std::string("\xff\xfe\xff\xff", 4) + std::string(65533, '\0');
    // RIFF of nearly 4 GiB around a lossless 16 x 16 picture's header.
    const std::string webp = std::string("RIFF\xf0\xff\xff\xffWEBPVP8L\x40\0\0\0\x2f\x0f\xc0\x03\0", 26);
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"past.png.gz", gzipOfRepeats(png, zeros, megabytes, ""),
         "gzip: the unpacked picture passes 4195474 bytes, the most a PNG of 16 x 16 pixels can take"},
        {"past.jpg.gz", gzipOfRepeats(sof, comment, megabytes * 16, "\xff\xd9"),
         "gzip: the unpacked picture passes 4200448 bytes, the most a JPEG of 16 x 16 pixels can take"},
        {"past.webp.gz", gzipOfRepeats(webp, zeros, megabytes, ""),
         "WebP: its RIFF size of 4294967288 bytes is more than a WebP of 16 x 16 pixels can take (4196352)"},
        {"late.jpg.gz", gzipOfRepeats("\xff\xd8", comment, 80, sof.substr(2)),
         "gzip: no picture header in the first 4194304 unpacked bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.bytes.size(), size_t(1) << 20);
        Image image;
        resetPeak();
        const long before = peakKib();
        EXPECT_FALSE(image.initWithImageData(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                             ssize_t(c.bytes.size())));
        const long grown = peakKib() - before;
        EXPECT_EQ(image.getFailureReason(), c.reason);
        EXPECT_LT(grown, 48 << 10) << "KiB";
    }
}

// Any other picture inside a wrapper reads as it does bare.
TEST(PvrImage, WrappersHoldOtherPictures)
{
    TempFolder folder;
    Image* source = new Image();
    std::vector<unsigned char> rgba;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Rgba c = sourceAt(x, y);
            rgba.insert(rgba.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)});
        }
    ASSERT_TRUE(source->initWithRawData(rgba.data(), ssize_t(rgba.size()), kSide, kSide, 8));
    const std::string png = folder.file("plain.png");
    ASSERT_TRUE(source->saveToFile(png, false));
    source->release();
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [name, wrapped] : {std::pair{"plain.png.ccz", ccz(bytes)}, std::pair{"plain.png.gz", gzip(bytes)}}) {
        SCOPED_TRACE(name);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(folder.write(name, wrapped))) << image->getFailureReason();
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(pixelOf(*image, 3, 3), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(pixelOf(*image, 12, 3), (Rgba{0, 255, 0, 255}));
        image->release();
    }
}

// Each format drawn as a sprite: the opaque quadrants come out in their
// colours (a format without colour draws black).
TEST_F(PvrDrawing, TexturesOfEveryFormatDrawTheirPixels)
{
    TempFolder folder;
    for (const Format& format : kFormats) {
        for (int version : {2, 3}) {
            const std::string bare = version == 2 ? pvrV2(format, 1) : pvrV3(format, 1, false);
            for (const Wrapped& file : wrappings(bare)) {
                SCOPED_TRACE(std::string(format.name) + " v" + std::to_string(version) + file.ending);
                const std::string path =
                    folder.write(std::string(format.name) + "v" + std::to_string(version) + file.ending, file.bytes);
                Texture2D* texture = director->getTextureCache()->addImage(path);
                ASSERT_NE(texture, nullptr);
                texture->setAliasTexParameters();
                draw(Sprite::createWithTexture(texture), 2.0f);
                // The picture's top row is drawn at the top: red at the top left.
                for (const auto& [x, y, source] : {std::tuple{4, 28, sourceAt(2, 2)}, std::tuple{20, 28, sourceAt(10, 2)},
                                                   std::tuple{4, 4, sourceAt(2, 14)}}) {
                    Rgba want = readBack(format.name, source);
                    want.a = 255;
                    EXPECT_EQ(drawnAt(x, y), want) << x << ", " << y;
                }
            }
        }
    }
}

// The levels a file holds are the texture's: drawn at a quarter of its size
// with mipmap sampling, the sprite shows the level of that size.
TEST_F(PvrDrawing, MipmapLevelsReachTheTexture)
{
    TempFolder folder;
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        const std::string bare = version == 2 ? pvrV2(kFormats[0], 5) : pvrV3(kFormats[0], 5, false);
        Texture2D* texture = director->getTextureCache()->addImage(folder.write("m" + std::to_string(version) + ".pvr", bare));
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->hasMipmaps());
        texture->setTexParameters({GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
        draw(Sprite::createWithTexture(texture), 0.25f);
        const Rgba level2 = kLevelColours[1];
        EXPECT_EQ(drawnAt(1, 1), (Rgba{level2.r, level2.g, level2.b, 255}));
    }
}

// A sprite sheet whose page is a .pvr.ccz: its frames cut from the page.
TEST_F(PvrDrawing, ASpriteSheetPageInTheCompressedContainer)
{
    TempFolder folder;
    for (const char* ending : {".pvr.ccz", ".pvr.gz", ".pvr"}) {
        SCOPED_TRACE(ending);
        const std::string page = std::string("sheet") + ending;
        const std::string bare = pvrV3(kFormats[2], 1, true); // RGBA4444, premultiplied
        for (const Wrapped& file : wrappings(bare))
            if (std::string(file.ending) == ending)
                folder.write(page, file.bytes);
        auto frame = [](const char* name, int x, int y) {
            const std::string rect = "{{" + std::to_string(x) + "," + std::to_string(y) + "},{8,8}}";
            return std::string("<key>") + name + "</key><dict><key>frame</key><string>" + rect +
                   "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                   "<key>sourceColorRect</key><string>{{0,0},{8,8}}</string><key>sourceSize</key>"
                   "<string>{8,8}</string></dict>";
        };
        const std::string plist = folder.write(
            std::string("sheet") + ending + ".plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" +
                frame("red.png", 0, 0) + frame("green.png", 8, 0) + frame("blue.png", 0, 8) +
                "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>size</key>"
                "<string>{16,16}</string><key>textureFileName</key><string>" +
                page + "</string></dict></dict></plist>\n");
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
        const struct {
            const char* frame;
            Rgba colour;
        } frames[] = {{"red.png", {255, 0, 0, 255}}, {"green.png", {0, 255, 0, 255}}, {"blue.png", {0, 0, 255, 255}}};
        for (const auto& f : frames) {
            Sprite* sprite = Sprite::createWithSpriteFrameName(f.frame);
            ASSERT_NE(sprite, nullptr) << f.frame;
            EXPECT_TRUE(sprite->getTexture()->hasPremultipliedAlpha());
            draw(sprite, 2.0f);
            EXPECT_EQ(drawnAt(8, 8), f.colour) << f.frame;
        }
        SpriteFrameCache::getInstance()->removeSpriteFrames();
    }
}

} // namespace
