// The render texture: a node that renders into a texture between begin and
// end, shown through its own sprite. The picture is its RGBA8888 GL texture:
// clears (beginWithClear, clear and an auto-draw frame) are GL clears of its
// framebuffer, and at end what was drawn between begin and end (nodes
// visited there) is rendered into it through that framebuffer, with the
// texture's pixels as the view (0, 0 at the bottom left). The pixels come
// back to memory only when asked for (newImage, saveToFile, getPixels), and
// nothing of a read is kept once the call returns. Without a GL context the
// picture is kept in memory instead, so clears and images still hold.
#pragma once

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

namespace cc {

class RenderCommand;
class Sprite;

class RenderTexture : public Node {
public:
    // Largest side accepted: a script's size is checked before any pixel is allocated.
    static constexpr int kMaxSide = 8192;

    static RenderTexture* create(int w, int h);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, unsigned int depthStencilFormat);

    RenderTexture();
    ~RenderTexture() override;

    // False for a side below 1 or above kMaxSide, or a format it cannot hold.
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, unsigned int depthStencilFormat);

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    void end();
    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue) { _clearDepth = depthValue; }
    void clearStencil(int stencilValue) { _clearStencil = stencilValue; }

    // The pixels, rows from the top; flipImage false keeps GL's bottom-up order.
    Image* newImage(bool flipImage = true);
    // Into the writable path (a relative name) or at the absolute path; the
    // format is PNG whatever the name or format says, written straight from
    // the pixels read (fast compression: a picture of the frame, written
    // while the game waits).
    bool saveToFile(const std::string& filename, bool isRGBA = true,
                    std::function<void(RenderTexture*, const std::string&)> callback = nullptr);
    bool saveToFile(const std::string& filename, Image::Format format, bool isRGBA = true,
                    std::function<void(RenderTexture*, const std::string&)> callback = nullptr);

    CC_FIELD_REF(Color4F, _clearColor, ClearColor, Color4F(0, 0, 0, 0))
    CC_FIELD(float, _clearDepth, ClearDepth, 0.0f)
    CC_FIELD(int, _clearStencil, ClearStencil, 0)
    CC_FIELD(unsigned int, _clearFlags, ClearFlags, 0)
    CC_FLAG(_autoDraw, AutoDraw, false)
    // On: what is drawn between begin and end is seen through the projection
    // in effect at begin (the window's, so the window's view fills the
    // texture); off: through the texture's own, one unit a texel from its
    // bottom left.
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    Sprite* getSprite() const;
    void setSprite(Sprite* sprite);
    // RGBA8888, rows from the top.
    std::vector<unsigned char> getPixels() const
    {
        const PixelRows rows = readPixels(true);
        return std::vector<unsigned char>(rows.begin(), rows.end());
    }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    // The framebuffer drawing into the texture, made on first need; 0
    // without a GL context.
    unsigned int framebuffer();
    // Binds the framebuffer and its view for the call, then gives the
    // previous ones back; false without one.
    bool intoTexture(const std::function<void()>& draw);
    // Renders the commands into the texture.
    void drawInto(std::vector<RenderCommand*> commands);
    // Whole mapped pages for the pixels of a read: they go back to the
    // system when the read is done, where a heap block this large may stay
    // with the allocator.
    template <class T>
    struct MappedPages {
        using value_type = T;
        MappedPages() = default;
        template <class U>
        MappedPages(const MappedPages<U>&) {}
        T* allocate(size_t count);
        void deallocate(T* pointer, size_t count);
        // Sized without a fill: the pages come zeroed and the read writes them.
        template <class U>
        void construct(U* pointer)
        {
            ::new (static_cast<void*>(pointer)) U;
        }
        template <class U, class... Args>
        void construct(U* pointer, Args&&... args)
        {
            ::new (static_cast<void*>(pointer)) U(std::forward<Args>(args)...);
        }
        template <class U>
        bool operator==(const MappedPages<U>&) const { return true; }
        template <class U>
        bool operator!=(const MappedPages<U>&) const { return false; }
    };
    using PixelRows = std::vector<unsigned char, MappedPages<unsigned char>>;

    // The picture's RGBA pixels, rows from the top or (topFirst false) from
    // the bottom; empty when there is none.
    PixelRows readPixels(bool topFirst) const;

    int _width = 0;
    int _height = 0;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    // RGBA8888, rows from the top: the picture without a GL context (empty
    // with one).
    std::vector<unsigned char> _pixels;
    RefPtr<Texture2D> _texture;
    RefPtr<Node> _sprite;
    bool _keepMatrix = false;
    Mat4 _projectionAtBegin; // read at end with the matrix kept
    bool _begun = false;
    size_t _queuedAtBegin = 0; // the renderer's queue length at begin
    unsigned int _framebuffer = 0;
    Rect _virtualViewport;
};

} // namespace cc
