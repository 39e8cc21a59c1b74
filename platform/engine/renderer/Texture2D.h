// A texture of the engine: a real GL texture in the current context, with its
// pixel format, size in pixels, content size and sampling parameters.
// Without a current GL context the texture keeps its sizes and format and
// its name stays 0. Text textures are drawn with FreeType (2d/FontFreeType)
// into an A8 texture. Simplified: no compressed formats, content size in
// points equals the content size in pixels. drawAtPoint and drawInRect draw
// the texture at once with the current model-view and projection, as a GL
// node's draw handler does.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Math.h"
#include "records/FontDefinition.h"
#include "records/TextAlignment.h"

namespace cc {

class GLProgram;
class Image;

class Texture2D : public Ref {
public:
    enum class PixelFormat {
        AUTO,
        BGRA8888,
        RGBA8888,
        RGB888,
        RGB565,
        A8,
        I8,
        AI88,
        RGBA4444,
        RGB5A1,
        PVRTC4,
        PVRTC4A,
        PVRTC2,
        PVRTC2A,
        ETC,
        S3TC_DXT1,
        S3TC_DXT3,
        S3TC_DXT5,
        ATC_RGB,
        ATC_EXPLICIT_ALPHA,
        ATC_INTERPOLATED_ALPHA,
        DEFAULT = AUTO,
        NONE = -1,
    };

    // GL filter and wrap modes (GLuint values).
    struct TexParams {
        unsigned int minFilter = 0;
        unsigned int magFilter = 0;
        unsigned int wrapS = 0;
        unsigned int wrapT = 0;
    };

    // The format initWithImage gives a texture when none is named.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    // Bits per pixel of an uncompressed format; 0 for the others.
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);

    Texture2D();
    ~Texture2D() override;

    // Uploads pixelsWide x pixelsHigh pixels of the format, rows packed from
    // the first; false for a format that cannot be uploaded, a negative size
    // or data shorter than the pixels need.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // Replaces the rectangle of width x height pixels at (offsetX, offsetY)
    // (rows from the first) with the data, rows packed, in the texture's
    // format; false outside the texture or without one.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);
    // The image in the default alpha pixel format, or in the format given
    // (AUTO: the image's own), converted from its RGBA8888 or RGB888 pixels.
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);
    void releaseGLTexture();

    // Text in the font (a font file, else the default face) at the size,
    // in a box of the dimensions (the text's own size when 0 by 0).
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP, bool enableWrap = true, int overflow = 0);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    // The file the texture was loaded from (set by the texture cache).
    const std::string& getPath() const { return _filePath; }
    void setPath(const std::string& path) { _filePath = path; }
    const char* getStringForFormat() const;
    std::string getDescription() const;

    void setAlphaTexture(Texture2D* alphaTexture) { _alphaTexture = alphaTexture; }
    Texture2D* getAlphaTexture() const { return _alphaTexture; }
    unsigned int getAlphaTextureName() const { return _alphaTexture ? _alphaTexture->getName() : 0; }

    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const;

    // Builds the mipmap levels in GL (a texture of real size only).
    void generateMipmap();
    bool hasMipmaps() const { return _hasMipmaps; }
    // The picture at its content size with its bottom left at the point.
    void drawAtPoint(const Vec2& point);
    // The picture stretched over the rectangle.
    void drawInRect(const Rect& rect);

    unsigned int getName() const { return _name; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    const Size& getContentSize() const { return _contentSize; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    unsigned int getBitsPerPixelForFormat() const { return getBitsPerPixelForFormat(_pixelFormat); }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }

    void setTexParameters(const TexParams& params);
    const TexParams& getTexParameters() const { return _texParams; }
    // Linear or nearest filtering, keeping the wrap modes.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

private:
    void applyTexParameters();

    unsigned int _name = 0;
    PixelFormat _pixelFormat = PixelFormat::NONE;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    TexParams _texParams;
    float _maxS = 1.0f;
    float _maxT = 1.0f;
    std::string _filePath;
    RefPtr<Texture2D> _alphaTexture;
    Ref* _glProgram = nullptr; // a GLProgram, retained
    bool _hasMipmaps = false;
};

} // namespace cc
