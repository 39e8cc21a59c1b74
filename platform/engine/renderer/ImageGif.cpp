// GIF pictures through giflib: the first frame on its logical screen, as
// RGBA. The frame's own colour table, else the global one, gives the
// colours; its graphic control extension's transparent index gives alpha 0;
// what the frame does not cover of the screen is transparent, as every
// frame's area is once its disposal restores the background.
#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "renderer/ImageFormats.h"

namespace cc {
namespace image_formats {

namespace {

struct GifSource {
    const unsigned char* data;
    size_t size;
    size_t at;
    bool cutShort;
};

int readGifBytes(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
    const size_t count = std::min(wanted, source->size - source->at);
    if (count < wanted)
        source->cutShort = true;
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::string gifReason(const GifSource& source, int error)
{
    if (source.cutShort)
        return "GIF: the file is cut short";
    const char* text = GifErrorString(error);
    return std::string("GIF: ") + (text ? text : "the picture data is broken");
}

} // namespace

bool decodeGif(const unsigned char* data, size_t size, Picture& picture, std::string& reason)
{
    GifSource source{data, size, 0, false};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readGifBytes, &error));
    if (!gif) {
        reason = gifReason(source, error);
        return false;
    }
    if (!withinCaps(gif->SWidth, gif->SHeight, reason))
        return false;
    const auto failed = [&] {
        reason = gifReason(source, gif->Error);
        return false;
    };
    // Extensions up to the first frame; the last graphic control block
    // before it is the frame's.
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return failed();
        if (record == TERMINATE_RECORD_TYPE) {
            reason = "GIF: the file holds no frame";
            return false;
        }
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
            return failed();
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
        }
        while (block)
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                return failed();
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return failed();
    const GifImageDesc& frame = gif->Image;
    if (frame.Width > kMaxImageSide || frame.Height > kMaxImageSide ||
        int64_t(frame.Width) * frame.Height > kMaxImagePixels) {
        reason = "GIF: a first frame of " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                 " pixels is beyond the size cap";
        return false;
    }
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors) {
        reason = "GIF: the first frame has no colour table";
        return false;
    }
    // Indices past the table give opaque black.
    unsigned char table[256][4] = {};
    for (int i = 0; i < 256; ++i)
        table[i][3] = 255;
    for (int i = 0; i < std::min(colours->ColorCount, 256); ++i) {
        const GifColorType& c = colours->Colors[i];
        table[i][0] = c.Red, table[i][1] = c.Green, table[i][2] = c.Blue;
    }
    if (transparent >= 0 && transparent < 256)
        std::memset(table[transparent], 0, 4);

    const int64_t width = gif->SWidth, height = gif->SHeight;
    allocate(picture, width, height, true);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Interlaced rows come in four passes: every 8th from 0, every 8th from
    // 4, every 4th from 2, every 2nd from 1.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = frame.Width == 0 ? 0 : frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int row = frame.Interlace ? kStart[pass] : 0; row < frame.Height; row += frame.Interlace ? kStep[pass] : 1) {
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return failed();
            const int64_t y = int64_t(frame.Top) + row;
            if (y >= height)
                continue;
            const GifPixelType* in = line.data();
            unsigned char* out = picture.pixels.data() + size_t(y * width) * 4;
            for (int64_t x = frame.Left, end = std::min<int64_t>(width, int64_t(frame.Left) + frame.Width); x < end; ++x)
                std::memcpy(out + x * 4, table[in[x - frame.Left]], 4);
        }
    return true;
}

} // namespace image_formats
} // namespace cc
