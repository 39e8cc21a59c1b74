// A texture of the engine. Minimal for now: the pixel formats, the sampling
// parameters record and the parameters last set; no GL storage yet.
#pragma once

#include "base/Ref.h"

namespace cc {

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

    Texture2D();
    ~Texture2D() override;

    void setTexParameters(const TexParams& params);
    const TexParams& getTexParameters() const { return _texParams; }

private:
    TexParams _texParams;
};

} // namespace cc
