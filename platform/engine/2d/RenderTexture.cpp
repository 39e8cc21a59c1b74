#include "2d/RenderTexture.h"

#include <GL/glew.h>

#include <algorithm>

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"

namespace cc {

namespace {

unsigned char channel(float value) { return static_cast<unsigned char>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Rows of `width` RGBA pixels in the other order (top first <-> bottom first).
std::vector<unsigned char> flippedRows(const std::vector<unsigned char>& pixels, int width)
{
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> rows(pixels.size());
    const size_t count = stride ? pixels.size() / stride : 0;
    for (size_t y = 0; y < count; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                    rows.begin() + static_cast<std::ptrdiff_t>((count - 1 - y) * stride));
    return rows;
}

} // namespace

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
    if (_framebuffer && glDeleteFramebuffers)
        glDeleteFramebuffers(1, &_framebuffer);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format)
{
    return initWithWidthAndHeight(w, h, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, unsigned int)
{
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return false;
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
    upload();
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

void RenderTexture::fill(const Color4F& color)
{
    _drawnSinceRead = false; // every pixel is replaced
    const unsigned char rgba[4] = {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
    for (size_t i = 0; i < _pixels.size(); i += 4)
        std::copy(rgba, rgba + 4, _pixels.begin() + static_cast<std::ptrdiff_t>(i));
}

// The texture holds the bottom row first, as the framebuffer draws it (its
// sprite shows it flipped).
void RenderTexture::upload()
{
    if (!_texture || _pixels.empty())
        return;
    const Size size(static_cast<float>(_width), static_cast<float>(_height));
    const std::vector<unsigned char> rows = flippedRows(_pixels, _width);
    _texture->initWithData(rows.data(), static_cast<ssize_t>(rows.size()), Texture2D::PixelFormat::RGBA8888, _width,
                           _height, size);
}

void RenderTexture::begin()
{
    _begun = true;
    Renderer* renderer = Director::getInstance()->getRenderer();
    _queuedAtBegin = renderer ? renderer->getQueuedCommandCount() : 0;
}

void RenderTexture::drawInto(std::vector<RenderCommand*> commands)
{
    if (commands.empty() || !_texture || !_texture->getName() || !glGenFramebuffers)
        return;
    GLint previousFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!_framebuffer)
        glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, _width, _height);
        Director* director = Director::getInstance();
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, static_cast<float>(_width), 0, static_cast<float>(_height), -1024, 1024,
                                          &projection);
        director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        if (Renderer* renderer = director->getRenderer())
            renderer->run(std::move(commands), projection);
        director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        _drawnSinceRead = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// The pixels are read back from the texture only when asked for, so a
// texture drawn every frame and only shown costs no read.
void RenderTexture::readBack() const
{
    if (!_drawnSinceRead)
        return;
    _drawnSinceRead = false;
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    std::vector<unsigned char> rows(_pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    _pixels = flippedRows(rows, _width);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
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
    if (!_begun)
        return;
    _begun = false;
    Renderer* renderer = Director::getInstance()->getRenderer();
    std::vector<RenderCommand*> drawn = renderer ? renderer->takeCommandsAfter(_queuedAtBegin) : std::vector<RenderCommand*>();
    readBack(); // what an earlier end drew, unless a clear has replaced it
    upload();
    drawInto(std::move(drawn));
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    fill(Color4F(r, g, b, a));
    if (!_begun)
        upload();
}

Image* RenderTexture::newImage(bool flipImage)
{
    readBack();
    if (_pixels.empty())
        return nullptr;
    std::vector<unsigned char> rows = _pixels;
    if (!flipImage) { // GL's order: bottom row first
        const size_t stride = static_cast<size_t>(_width) * 4;
        for (int y = 0; y < _height / 2; ++y)
            std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(y * stride),
                             rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride),
                             rows.begin() + static_cast<std::ptrdiff_t>((_height - 1 - y) * stride));
    }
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
    Image* image = newImage(true);
    if (!image || filename.empty())
        return false;
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename;
    const bool saved = image->saveToFile(path, !isRGBA);
    if (saved && callback)
        callback(this, path);
    return saved;
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    (void)fullRect;
    _virtualViewport = Rect(rtBegin, fullViewport.size);
}

Sprite* RenderTexture::getSprite() const { return static_cast<Sprite*>(_sprite.get()); }

void RenderTexture::setSprite(Sprite* sprite) { _sprite = sprite; }

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (_autoDraw && !_pixels.empty()) {
        begin();
        if (_clearFlags)
            fill(_clearColor);
        end();
    }
    Node::visit(renderer, parentTransform, parentFlags);
    // The texture shows through the sprite, centred on the node's origin.
    if (_visible && _sprite)
        _sprite->visit(renderer, _modelViewTransform, parentFlags);
}

} // namespace cc
