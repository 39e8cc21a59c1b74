// PVR textures and the "CCZ!" and gzip wrappers: a wrapper unpacked, then the
// bytes read as a PVR file (other pictures are fuzz_image_decode's), and
// every byte of every mipmap level read.
#include "renderer/ImageFormats.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace cc::image_formats;
    std::vector<unsigned char> inner;
    std::string reason;
    if (isWrapped(data, size)) {
        if (!unwrap(data, size, inner, reason))
            return 0;
        data = inner.data();
        size = inner.size();
    }
    Picture picture;
    if (isPvr(data, size) && decodePvr(data, size, picture, reason)) {
        unsigned sum = 0;
        for (unsigned char byte : picture.pixels)
            sum += byte;
        for (const auto& level : picture.mipmaps)
            for (unsigned char byte : level)
                sum += byte;
        (void)sum;
    }
    return 0;
}
