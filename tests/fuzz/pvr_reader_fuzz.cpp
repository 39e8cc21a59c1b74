// PVR textures and the "CCZ!" and gzip wrappers: the bytes read as a picture
// (a wrapper unpacked first), then every pixel of every mipmap level read.
#include "renderer/Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* image = new cc::Image();
    if (image->initWithImageData(data, static_cast<ssize_t>(size))) {
        unsigned sum = 0;
        for (int y = 0; y < image->getHeight(); ++y)
            for (int x = 0; x < image->getWidth(); ++x)
                sum += image->getPixelColor(x, y).a;
        for (int level = 1; level < image->getNumberOfMipmaps(); ++level)
            for (unsigned char byte : image->getMipmap(level))
                sum += byte;
        (void)sum;
    }
    image->release();
    return 0;
}
