/*
 * Makes a GL texture from raw pixels, an image or rendered text, sets its sampling and draws it as
 * a quad. The image and text paths both end in initWithData, which replaces the GL name, uploads
 * level 0 and clears the alpha and mipmap flags, so those flags must be set after it returns. One
 * table of GL formats decides what can be uploaded or updated. Sampling parameters live in the
 * object and are applied again to a new GL name. When GL gives no name, sizes and format are still
 * recorded and the later GL steps are skipped.
 */
#include "renderer/Texture2D.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/HeapPolicy.h"
#include "base/MainLoop.h"
#include "math/CheckedNumbers.h"
#include "renderer/FontFreeType.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/GLStateCache.h"
#include <memory>

namespace cc {

namespace {

// A texture of at least this many pixels gives its memory back when it goes.
constexpr size_t kLargePixels = 256 * 256;

// Shared by the whole process. A change reaches images initialised afterwards through the
// one-argument initWithImage, not textures already uploaded.
Texture2D::PixelFormat s_defaultAlphaPixelFormat = Texture2D::PixelFormat::RGBA8888;

// GL upload form of an uncompressed format.
struct GLFormat {
    Texture2D::PixelFormat format;
    // internalFormat is what GL is asked to store, while format_ and type describe the bytes
    // handed over: BGRA8888 is supplied as GL_BGRA but stored as GL_RGBA.
    GLenum internalFormat;
    GLenum format_;
    GLenum type;
    unsigned int bitsPerPixel;
};

// bitsPerPixel must agree with format_ and type, because initWithData derives the least acceptable
// data length from it; too small a value would let GL read past the buffer.
const GLFormat kGLFormats[] = {
    {Texture2D::PixelFormat::BGRA8888, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 32},
    {Texture2D::PixelFormat::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32},
    {Texture2D::PixelFormat::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24},
    {Texture2D::PixelFormat::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16},
    {Texture2D::PixelFormat::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8},
    {Texture2D::PixelFormat::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8},
    {Texture2D::PixelFormat::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16},
    {Texture2D::PixelFormat::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16},
    {Texture2D::PixelFormat::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16},
};

const GLFormat* glFormatOf(Texture2D::PixelFormat format)
{
    for (const GLFormat& entry : kGLFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

// The weights add up to 1000, so white stays 255 and the result fits a byte; the 500 rounds to
// nearest. Pure red gives (255 * 299 + 500) / 1000 = 76.
uint8_t intensity(const uint8_t* p) { return static_cast<uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000); }

// Low byte first, as a little-endian host reads the packed 16-bit GL types: 0xF800, pure red in
// RGB565, is stored as 00 F8.
void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xff));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Pixels of an image (RGBA8888 or RGB888) in another uncompressed format.
std::vector<uint8_t> convertPixels(const uint8_t* src, size_t count, bool srcAlpha, Texture2D::PixelFormat to)
{
    using PF = Texture2D::PixelFormat;
    // The source must hold count times this many bytes, since the loop is bounded by count alone.
    const size_t step = srcAlpha ? 4 : 3;
    std::vector<uint8_t> out;
    out.reserve(count * Texture2D::getBitsPerPixelForFormat(to) / 8);
    for (size_t i = 0; i < count; ++i, src += step) {
        const uint8_t r = src[0], g = src[1], b = src[2], a = srcAlpha ? src[3] : 255;
        switch (to) {
        case PF::RGBA8888: out.insert(out.end(), {r, g, b, a}); break;
        case PF::BGRA8888: out.insert(out.end(), {b, g, r, a}); break;
        case PF::RGB888: out.insert(out.end(), {r, g, b}); break;
        case PF::A8: out.push_back(a); break;
        case PF::I8: out.push_back(intensity(src)); break;
        case PF::AI88: out.insert(out.end(), {intensity(src), a}); break;
        // The low bits of the channels are dropped. For (255, 128, 0) the parts are 31, 32 and 0,
        // which pack to 0xFC00.
        case PF::RGB565: put16(out, static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))); break;
        case PF::RGBA4444:
            // Four bits are kept per channel, so (255, 128, 0, 255) becomes 0xF80F.
            put16(out, static_cast<uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4)));
            break;
        case PF::RGB5A1:
            // Alpha shrinks to its top bit: 128 and above become opaque, 127 and below fully
            // transparent.
            put16(out, static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7)));
            break;
        // An empty result tells initWithImage that the target format cannot be produced.
        default: return {};
        }
    }
    return out;
}

} // namespace

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { s_defaultAlphaPixelFormat = format; }

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format)
{
    const GLFormat* entry = glFormatOf(format);
    return entry ? entry->bitsPerPixel : 0;
}

Texture2D::Texture2D()
{
    // GL's own default minifying filter expects mipmaps, and a texture with a single level would
    // be incomplete under it. The values are just stored here, as there is no GL name yet.
    _texParams = {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
}

Texture2D::~Texture2D()
{
    // The GL driver keeps a texture's pixels in this process's heap.
    const size_t pixels = size_t(_pixelsWide) * size_t(_pixelsHigh);
    if (_name && pixels >= kLargePixels)
        giveBackFreedHeap(pixels * getBitsPerPixelForFormat() / 8);
    releaseGLTexture();
    if (_glProgram)
        _glProgram->release();
}

void Texture2D::releaseGLTexture()
{
    // Clearing the name makes a second call harmless and lets updateWithData, applyTexParameters
    // and drawInRect return early until the next upload. The recorded sizes and format stay.
    if (_name) {
        GL::deleteTexture(_name);
        _name = 0;
    }
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& contentSize)
{
    const GLFormat* entry = glFormatOf(pixelFormat);
    if (!entry || pixelsWide < 0 || pixelsHigh < 0)
        return false;
    // The casts come before the multiplication so that it is not done in int. A 16 x 16 RGB565
    // texture needs 16 * 16 * 16 / 8 = 512 bytes.
    const size_t needed = static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) * entry->bitsPerPixel / 8;
    // A texture without area needs no data, so null is accepted for it; longer data than needed is
    // accepted too.
    if (needed > 0 && (!data || dataLen < 0 || static_cast<size_t>(dataLen) < needed))
        return false;

    // The old texture is freed only after the checks above, so a refused call leaves the previous
    // picture and its sizes in place.
    releaseGLTexture();
    glGenTextures(1, &_name);
    if (_name) {
        GL::bindTexture(GL_TEXTURE_2D, _name);
        // Rows are packed. With GL's default alignment of 4, a row of three RGB888 pixels would be
        // read as 12 bytes instead of 9 and the picture would shear.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(entry->internalFormat), pixelsWide, pixelsHigh, 0,
                     entry->format_, entry->type, needed > 0 ? data : nullptr);
        applyTexParameters();
    }
    _pixelFormat = pixelFormat;
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _contentSize = contentSize;
    _hasPremultipliedAlpha = false;
    _hasMipmaps = false;
    _maxS = _maxT = 1.0f;
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    const GLFormat* entry = glFormatOf(_pixelFormat);
    // Comparing the offset with size minus extent avoids overflow in offset plus extent. In a
    // texture 100 pixels wide, a strip 30 wide may start at 70 but not at 71. The data length is
    // not known here, so the caller must supply width * height pixels.
    if (!entry || !_name || !data || offsetX < 0 || offsetY < 0 || width <= 0 || height <= 0 ||
        offsetX > _pixelsWide - width || offsetY > _pixelsHigh - height)
        return false;
    GL::bindTexture(GL_TEXTURE_2D, _name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, entry->format_, entry->type, data);
    return true;
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, s_defaultAlphaPixelFormat); }

bool Texture2D::initWithImage(Image* image, PixelFormat format)
{
    if (!image || !image->getData())
        return false;
    const PixelFormat own = image->getRenderFormat();
    // AUTO and NONE both mean that the image's own format is kept.
    const PixelFormat target = (format == PixelFormat::AUTO || format == PixelFormat::NONE) ? own : format;
    const int width = image->getWidth();
    const int height = image->getHeight();
    const Size size(static_cast<float>(width), static_cast<float>(height));
    bool done;
    // Pixels already in the target format go up unchanged, so this path also serves uploadable
    // formats that convertPixels cannot read as a source.
    if (target == own) {
        done = initWithData(image->getData(), image->getDataLen(), own, width, height, size);
    } else {
        const std::vector<uint8_t> pixels = convertPixels(
            image->getData(), static_cast<size_t>(width) * static_cast<size_t>(height), image->hasAlpha(), target);
        // Empty pixels mean an unsupported target or an image without area; either way the current
        // texture is left untouched.
        done = !pixels.empty() &&
               initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), target, width, height, size);
    }
    if (done)
        _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    // The levels a file holds (PVR) go up with the first, in the same format.
    if (done && _name && image->getNumberOfMipmaps() > 1) {
        // This cannot be null here, because initWithData has already accepted the target format.
        const GLFormat* entry = glFormatOf(target);
        // initWithData left this texture bound and the unpack alignment at 1, and these uploads
        // depend on both. Sides halve per level but stop at 1: an 8 x 2 picture continues as 4 x
        // 1, 2 x 1 and 1 x 1.
        for (int level = 1; level < image->getNumberOfMipmaps(); ++level) {
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
            const std::vector<unsigned char>& own = image->getMipmap(level);
            const std::vector<uint8_t> pixels =
                target == image->getRenderFormat()
                    ? own
                    : convertPixels(own.data(), static_cast<size_t>(w) * static_cast<size_t>(h), image->hasAlpha(),
                                    target);
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(entry->internalFormat), w, h, 0, entry->format_,
                         entry->type, pixels.data());
        }
        _hasMipmaps = true;
    }
    return done;
}

void Texture2D::setTexParameters(const TexParams& params)
{
    _texParams = params;
    applyTexParameters();
}

void Texture2D::setAntiAliasTexParameters()
{
    _texParams.minFilter = GL_LINEAR;
    _texParams.magFilter = GL_LINEAR;
    applyTexParameters();
}

void Texture2D::setAliasTexParameters()
{
    _texParams.minFilter = GL_NEAREST;
    _texParams.magFilter = GL_NEAREST;
    applyTexParameters();
}

void Texture2D::applyTexParameters()
{
    // Parameters set before there is a GL name are not lost: initWithData calls this again after
    // creating one.
    if (!_name)
        return;
    GL::bindTexture(GL_TEXTURE_2D, _name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(_texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(_texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(_texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(_texParams.wrapT));
}

const char* Texture2D::getStringForFormat() const
{
    switch (_pixelFormat) {
    case PixelFormat::BGRA8888: return "BGRA8888";
    case PixelFormat::RGBA8888: return "RGBA8888";
    case PixelFormat::RGB888: return "RGB888";
    case PixelFormat::RGB565: return "RGB565";
    case PixelFormat::A8: return "A8";
    case PixelFormat::I8: return "I8";
    case PixelFormat::AI88: return "AI88";
    case PixelFormat::RGBA4444: return "RGBA4444";
    case PixelFormat::RGB5A1: return "RGB5A1";
    // Compressed formats, AUTO and NONE give null, so the result must be checked before it is used
    // as a string.
    default: return nullptr;
    }
}

std::string Texture2D::getDescription() const
{
    return "<Texture2D | Name = " + std::to_string(_name) + " | Dimensions = " + std::to_string(_pixelsWide) + " x " +
           std::to_string(_pixelsHigh) + ">";
}

void Texture2D::setGLProgram(GLProgram* program)
{
    // Retaining before releasing matters when the same program is set again: the other order could
    // destroy it in between. Null simply drops the current program.
    if (program)
        program->retain();
    if (_glProgram)
        _glProgram->release();
    _glProgram = program;
}

GLProgram* Texture2D::getGLProgram() const { return static_cast<GLProgram*>(_glProgram); }

void Texture2D::generateMipmap()
{
    if (!_name || _pixelsWide <= 0 || _pixelsHigh <= 0)
        return;
    GL::bindTexture(GL_TEXTURE_2D, _name);
    // GLEW leaves this function pointer null when the driver does not offer the function, and
    // calling it then would crash.
    if (glGenerateMipmap)
        glGenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment, bool enableWrap, int overflow)
{
    FontDefinition definition;
    definition._fontName = fontName;
    definition._fontSize = clampedInt(fontSize, 0, kMostFontSize);
    definition._dimensions = dimensions;
    definition._alignment = hAlignment;
    definition._vertAlignment = vAlignment;
    definition._enableWrap = enableWrap;
    definition._overflow = overflow;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (!text || !*text)
        return false;
    // The font is owned by this call and freed on every return path; the texture keeps just the
    // rendered bitmap.
    std::unique_ptr<FontFreeType> font(
        FontFreeType::create(textDefinition._fontName, static_cast<float>(textDefinition._fontSize)));
    if (!font)
        return false;
    // Turns a box side into whole pixels: 100.7 becomes 100, while zero, negative, NaN and
    // anything from 8192 up become 0, meaning no fixed side. The range check also keeps the cast
    // to int defined.
    const auto boxSide = [](float side) { return side > 0 && side < 8192 ? static_cast<int>(side) : 0; };
    Size size;
    const std::vector<unsigned char> bitmap =
        font->render(text, boxSide(textDefinition._dimensions.width), boxSide(textDefinition._dimensions.height),
                     textDefinition._alignment, textDefinition._vertAlignment, &size, textDefinition._enableWrap);
    // render reports the bitmap's size through this argument, and that size, not the requested
    // box, becomes the texture's size.
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0)
        return false;
    if (!initWithData(bitmap.data(), static_cast<ssize_t>(bitmap.size()), PixelFormat::A8, width, height, size))
        return false;
    // Set after the upload because initWithData clears it; drawInRect then uses GL_ONE as the
    // source factor.
    _hasPremultipliedAlpha = true;
    return true;
}

void Texture2D::drawAtPoint(const Vec2& point) { drawInRect(Rect(point, _contentSize)); }

// One quad of position and texture coordinates, drawn with the cache's
// texture program under the current matrices and blended as the texture's
// alpha is stored; the caller's array buffer binding is restored.
void Texture2D::drawInRect(const Rect& rect)
{
    // glCreateShader is also a GLEW pointer, null where shaders are not available; nothing is
    // drawn then.
    if (!_name || !glCreateShader)
        return;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgramCache::SHADER_POSITION_TEXTURE);
    if (!program)
        return;
    const float left = rect.getMinX(), right = rect.getMaxX(), bottom = rect.getMinY(), top = rect.getMaxY();
    // The first row of the picture is its top: t 0 at the top edge.
    const GLfloat vertices[] = {
        left, bottom, 0, _maxT, right, bottom, _maxS, _maxT, left, top, 0, 0, right, top, _maxS, 0,
    };
    // One buffer serves the draws of all textures. It is made at the first draw and refilled each
    // time, so nothing may rely on its contents afterwards.
    static GLuint buffer = 0;
    if (!buffer)
        glGenBuffers(1, &buffer);
    // The matrices a GL node's draw handler sees, as the draw primitives use them.
    const MainLoop* loop = MainLoop::get();
    // With no main loop both matrices are the identity, so the rectangle's coordinates are passed
    // on untransformed.
    program->setUniformsForBuiltins(loop ? loop->getProjectionMatrix(0) : Mat4::IDENTITY,
                                    loop ? loop->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW) : Mat4::IDENTITY);
    if (const Uniform* sampler = program->getUniform("u_texture"))
        program->setUniformLocationWith1i(sampler->location, 0);
    GL::bindTexture2D(_name);
    // Premultiplied colour already contains its alpha. Multiplying again would darken it:
    // half-transparent white, stored as 128, would contribute about 64.
    GL::blendFunc(_hasPremultipliedAlpha ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const unsigned int previousBuffer = GL::getBoundBuffer(GL_ARRAY_BUFFER);
    GL::bindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    // A vertex is x, y, s, t: 16 bytes, with the texture coordinates at byte 8. The pointers below
    // are offsets into the bound buffer, so the buffer must be bound first.
    const GLsizei stride = 4 * sizeof(GLfloat);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
    // The order bottom left, bottom right, top left, top right makes the strip's two triangles
    // cover the rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    GL::bindBuffer(GL_ARRAY_BUFFER, previousBuffer);
}

} // namespace cc
