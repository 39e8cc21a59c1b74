// Image decoding: the bytes sniffed and decoded by whichever reader their
// content names (PNG, JPEG, WebP, TIFF, TGA, BMP, GIF, PNM), then every
// pixel read.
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
        (void)sum;
    }
    image->release();
    return 0;
}
