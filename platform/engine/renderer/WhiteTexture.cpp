#include "renderer/WhiteTexture.h"

#include "renderer/Texture2D.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

Texture2D* whiteTexture()
{
    // Never freed: the GL context may be gone when statics are destroyed.
    static Texture2D* white = nullptr;
    if (white || !TrianglesCommand::programFor(nullptr))
        return white;
    const unsigned char pixel[4] = {255, 255, 255, 255};
    auto* texture = new Texture2D();
    if (!texture->initWithData(pixel, sizeof pixel, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1))) {
        texture->release();
        return nullptr;
    }
    white = texture;
    return white;
}

} // namespace cc
