/*
 * Renders into a texture of its own and gives the picture back as a sprite, an image, a file or
 * raw pixels. begin notes the length of the renderer's queue and the projection; end takes the
 * commands queued since then and runs them through intoTexture, which lends out the framebuffer
 * and restores the previous one. Clears do not wait for end but happen at once, so they come
 * before that drawing. Where no framebuffer can be made, _pixels holds the picture and clears
 * write to it directly. The two stores have opposite row orders, which readPixels and writePng
 * must account for.
 */
#include "2d/RenderTexture.h"

#include "2d/NodeAncestry.h"

#include <GL/glew.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

#include <sys/mman.h>

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"

namespace cc {

namespace {

// Clamps first, so the cast cannot overflow, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128,
// and 1.0 gives 255.5, cut to 255.
unsigned char channel(float value) { return static_cast<unsigned char>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Swaps the rows of `width` RGBA pixels in place (top first <-> bottom first).
template <class Rows>
void flipRows(Rows& pixels, int width)
{
    const size_t stride = static_cast<size_t>(width) * 4;
    // A width of zero gives no rows instead of a division by zero. With an odd count the middle
    // row stays put: of 5 rows, 0 swaps with 4 and 1 with 3.
    const size_t count = stride ? pixels.size() / stride : 0;
    for (size_t y = 0; y < count / 2; ++y)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(y * stride),
                         pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride),
                         pixels.begin() + static_cast<std::ptrdiff_t>((count - 1 - y) * stride));
}

// Straight alpha of one premultiplied RGBA row into `out`: RGBA, or RGB
// (the colours as kept, the picture over black) without alpha.
void straightRow(const unsigned char* in, unsigned char* out, int width, bool alpha)
{
    for (int x = 0; x < width; ++x, in += 4) {
        if (!alpha) {
            std::copy_n(in, 3, out);
            out += 3;
            continue;
        }
        const unsigned a = in[3];
        // Divides the alpha back out, with a / 2 added for rounding: colour 64 at alpha 128 gives
        // (16320 + 64) / 128 = 128. Alpha 0 is copied as it is to avoid dividing by zero, and 255
        // needs no change. A colour above its alpha would pass 255, as 200 at alpha 100 gives 510,
        // hence the min.
        for (int c = 0; c < 3; ++c)
            out[c] = a == 0 || a == 255 ? in[c] : static_cast<unsigned char>(std::min(255u, (in[c] * 255u + a / 2) / a));
        out[3] = static_cast<unsigned char>(a);
        out += 4;
    }
}

// Writes premultiplied RGBA rows as a PNG with straight alpha (or RGB),
// rows from the top or the bottom. Fast settings: zlib level 1 and the "up"
// filter, a few times faster than the defaults on a frame's picture.
bool writePng(const std::string& path, const unsigned char* pixels, int width, int height, bool topFirst, bool alpha)
{
    // The pointer closes the file on whichever return is taken, the error path after setjmp
    // included.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info is also null when png could not be created.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Must stay above setjmp: libpng reports errors by jumping back there, and a vector built
    // after that point would be jumped over without its destructor running.
    std::vector<unsigned char> row(static_cast<size_t>(width) * (alpha ? 4 : 3));
    // Control comes back here with a non-zero value if one of the libpng calls below fails. The
    // structs are then freed and the caller gets false; a partly written file may remain at the
    // path.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // PNG rows go from the top, so a bottom-first picture is read from its end: with height 3,
        // y = 0 takes row 2 and y = 2 takes row 0.
        const size_t source = static_cast<size_t>(topFirst ? y : height - 1 - y);
        straightRow(pixels + source * stride, row.data(), width, alpha);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing here brings out a write error, such as a full disk, that may still be hidden in the
    // buffer; the result of fclose is not looked at.
    return std::fflush(file.get()) == 0;
}

} // namespace

template <class T>
T* RenderTexture::MappedPages<T>::allocate(size_t count)
{
    // Anonymous pages arrive filled with zeros, and MAP_POPULATE brings them in now instead of
    // through a fault at the first touch of each page. Failure is reported as MAP_FAILED, not
    // null, and becomes the exception a vector expects from its allocator.
    void* pages = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<T*>(pages);
}

template <class T>
void RenderTexture::MappedPages<T>::deallocate(T* pointer, size_t count)
{
    // The size must match the one mapped in allocate; a vector guarantees this by passing back the
    // count it asked for.
    munmap(pointer, count * sizeof(T));
}

// The inline getPixels in the header destroys a PixelRows in whatever source file uses it, so
// deallocate has to be instantiated here, where its body is visible.
template struct RenderTexture::MappedPages<unsigned char>;

RenderTexture* RenderTexture::create(int w, int h) { return create(w, h, Texture2D::PixelFormat::RGBA8888, 0); }

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format) { return create(w, h, format, 0); }

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, unsigned int depthStencilFormat)
{
    auto* texture = new RenderTexture();
    return autoreleasedIf(texture, texture->initWithWidthAndHeight(w, h, format, depthStencilFormat));
}

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture()
{
    // With GLEW this name is a function pointer that stays null until the extensions are loaded,
    // so it is tested before the call.
    if (_framebuffer && glDeleteFramebuffers)
        glDeleteFramebuffers(1, &_framebuffer);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format)
{
    return initWithWidthAndHeight(w, h, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, unsigned int)
{
    // Checked before anything is allocated: the largest size, 8192 by 8192 at 4 bytes a pixel,
    // already takes 256 MiB.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return false;
    // The requested format is checked and recorded, but the texture below is created as RGBA8888
    // whatever was asked for.
    if (format == Texture2D::PixelFormat::AUTO || format == Texture2D::PixelFormat::NONE)
        format = Texture2D::PixelFormat::RGBA8888;
    if (Texture2D::getBitsPerPixelForFormat(format) == 0)
        return false;
    _width = w;
    _height = h;
    _pixelFormat = format;
    _pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    _texture = new Texture2D();
    _texture->release(); // the RefPtr holds it
    // Clear to start with; the texture holds the bottom row first, as the
    // framebuffer draws it (its sprite shows it flipped).
    _texture->initWithData(_pixels.data(), static_cast<ssize_t>(_pixels.size()), Texture2D::PixelFormat::RGBA8888, w,
                           h, Size(static_cast<float>(w), static_cast<float>(h)));
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // The empty _pixels also marks that there is no picture in memory.
    if (framebuffer()) // the texture is the picture
        std::vector<unsigned char>().swap(_pixels);
    Sprite* sprite = Sprite::createWithTexture(_texture);
    if (sprite) {
        // What is drawn into the texture holds colours multiplied by alpha.
        sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
        sprite->setOpacityModifyRGB(true);
        sprite->setFlippedY(true);
        setSprite(sprite);
    }
    setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
    return true;
}

unsigned int RenderTexture::framebuffer()
{
    // Built once and then reused. After a failure _framebuffer is 0 again, so the next call makes
    // another attempt.
    if (!_framebuffer && _texture && _texture->getName() && glGenFramebuffers) {
        GLint previous = 0;
        // The binding in effect is put back on success and on failure alike, so a caller in the
        // middle of other drawing is not disturbed.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
            glDeleteFramebuffers(1, &_framebuffer);
            _framebuffer = 0;
            return 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    return _framebuffer;
}

bool RenderTexture::intoTexture(const std::function<void()>& draw)
{
    const unsigned int target = framebuffer();
    if (!target)
        return false;
    // Both the binding and the viewport are saved, because the texture's size usually differs from
    // that of the target being drawn when this is called.
    GLint previousFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, _width, _height);
    draw();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return true;
}

void RenderTexture::begin()
{
    _begun = true;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    // Marks where this texture's commands start. If 10 are queued now and 14 at end, the last 4
    // belong to the texture and the first 10 stay for the target around it.
    _queuedAtBegin = renderer ? renderer->getQueuedCommandCount() : 0;
    // Copied now because the director's projection may be a different one by the time end renders.
    _projectionAtBegin = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
}

void RenderTexture::drawInto(std::vector<RenderCommand*> commands)
{
    if (commands.empty())
        return;
    // Without a framebuffer the lambda is not run, so the commands are dropped and the picture in
    // memory shows clears only.
    intoTexture([&] {
        Director* director = Director::getInstance();
        // The default replaces this with a projection of one unit per texel: in a texture 256
        // wide, x = 0 is the left edge and x = 256 the right one.
        Mat4 projection = _projectionAtBegin;
        if (!_keepMatrix)
            Mat4::createOrthographicOffCenter(0, static_cast<float>(_width), 0, static_cast<float>(_height), -1024,
                                              1024, &projection);
        // Pushed for the run only, so that the director's projection is the same afterwards.
        director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        if (Renderer* renderer = director->getRenderer())
            renderer->run(std::move(commands), projection);
        director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    });
}

// The pixels are read back from the texture only when asked for, so a
// texture drawn every frame and only shown costs no read; the caller owns
// what is read.
RenderTexture::PixelRows RenderTexture::readPixels(bool topFirst) const
{
    // Memory rows start at the top and GL rows at the bottom, so the two branches flip on opposite
    // values of topFirst.
    if (!_framebuffer) {
        PixelRows rows(_pixels.begin(), _pixels.end());
        if (!topFirst)
            flipRows(rows, _width);
        return rows;
    }
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    PixelRows rows(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4);
    // An alignment of 1 packs the rows without padding, matching the width * height * 4 bytes of
    // the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    if (topFirst)
        flipRows(rows, _width);
    return rows;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    begin();
    clear(r, g, b, a);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a);
    _clearDepth = depthValue;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue);
    _clearStencil = stencilValue;
}

void RenderTexture::end()
{
    // An end without a begin, or a second one, must not take commands: _queuedAtBegin would be an
    // old length and the commands would belong to someone else.
    if (!_begun)
        return;
    _begun = false;
    Renderer* renderer = Director::getInstance()->getRenderer();
    std::vector<RenderCommand*> drawn = renderer ? renderer->takeCommandsAfter(_queuedAtBegin) : std::vector<RenderCommand*>();
    drawInto(std::move(drawn));
}

// A clear inside begin and end comes before what is drawn there, which is
// rendered at end.
void RenderTexture::clear(float r, float g, float b, float a)
{
    const auto value = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const bool cleared = intoTexture([&] {
        GLfloat previousColour[4] = {0, 0, 0, 0};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previousColour);
        // glClear respects the scissor box, so with the test on only part of the texture would be
        // cleared. The test and the clear colour are both put back for whoever set them.
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        if (scissor)
            glDisable(GL_SCISSOR_TEST);
        glClearColor(value(r), value(g), value(b), value(a));
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(previousColour[0], previousColour[1], previousColour[2], previousColour[3]);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
    });
    // _pixels is empty when the texture holds the picture or when initialisation has not
    // succeeded; either way nothing is left to fill.
    if (cleared || _pixels.empty())
        return;
    // No GL context: the picture in memory.
    const unsigned char rgba[4] = {channel(r), channel(g), channel(b), channel(a)};
    for (size_t i = 0; i < _pixels.size(); i += 4)
        std::copy(rgba, rgba + 4, _pixels.begin() + static_cast<std::ptrdiff_t>(i));
}

Image* RenderTexture::newImage(bool flipImage)
{
    // Empty rows mean there is neither a framebuffer nor a picture in memory. The image returned
    // is autoreleased, so a caller that keeps it must retain it.
    const PixelRows rows = readPixels(flipImage);
    if (rows.empty())
        return nullptr;
    // Drawn colours are multiplied by alpha; a saved file gets them straight.
    auto* image = new Image();
    if (!image->initWithRawData(rows.data(), static_cast<ssize_t>(rows.size()), _width, _height, 8, true)) {
        image->release();
        return nullptr;
    }
    image->autorelease();
    return image;
}

bool RenderTexture::saveToFile(const std::string& filename, bool isRGBA,
                               std::function<void(RenderTexture*, const std::string&)> callback)
{
    return saveToFile(filename, Image::Format::PNG, isRGBA, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& filename, Image::Format, bool isRGBA,
                               std::function<void(RenderTexture*, const std::string&)> callback)
{
    // A width of 0 means that no initialisation has succeeded.
    if (filename.empty() || _width <= 0)
        return false;
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename;
    // Takes the last four characters in lower case, so "shot.PNG" gives ".png". A shorter path is
    // taken whole, since size - 4 would wrap around in an unsigned type.
    std::string tail = path.substr(path.size() > 4 ? path.size() - 4 : 0);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    bool saved = false;
    if (tail == ".png") {
        // GL's rows come bottom first: the file takes them from the last.
        const bool fromMemory = !_framebuffer;
        // The same flag goes to both calls: readPixels returns the rows in the order they are
        // stored, without a flip, and writePng is told which order that is.
        const PixelRows rows = readPixels(fromMemory);
        saved = !rows.empty() && writePng(path, rows.data(), _width, _height, fromMemory, isRGBA);
    } else if (Image* image = newImage(true)) {
        saved = image->saveToFile(path, !isRGBA); // JPEG, or a name no writer takes
    }
    // The callback runs before this method returns, only after a successful save, and receives the
    // full path instead of the name passed in.
    if (saved && callback)
        callback(this, path);
    return saved;
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    (void)fullRect;
    _virtualViewport = Rect(rtBegin, fullViewport.size);
}

// The cast holds because setSprite, which accepts only a Sprite, is the one place that fills this
// slot.
Sprite* RenderTexture::getSprite() const { return static_cast<Sprite*>(_sprite.get()); }

// The texture draws its sprite: one that holds the texture is refused.
void RenderTexture::setSprite(Sprite* sprite)
{
    if (!holdInSlot<Node>(this, _sprite, sprite))
        log("RenderTexture::setSprite - the sprite is the render texture itself or holds it: refused");
}

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Runs before the sprite is visited below, so the sprite shows this frame's picture. A
    // non-zero _clearFlags value, whichever bits it has, clears the colour.
    if (_autoDraw && _texture) {
        begin();
        if (_clearFlags)
            clear(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
        end();
    }
    Node::visit(renderer, parentTransform, parentFlags);
    // The texture shows through the sprite, centred on the node's origin.
    if (_visible && _sprite)
        _sprite->visit(renderer, _modelViewTransform, parentFlags);
}

} // namespace cc
