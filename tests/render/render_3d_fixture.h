// The 3D render tests' additions to the shared frame fixture: more colours,
// solid textures and image files.
#pragma once

#include "render_support.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/Image.h"

namespace {

const Pixel kCyan{0, 255, 255};
const Pixel kBlack{0, 0, 0};
const Pixel kYellow{255, 255, 0};
const Pixel kMagenta{255, 0, 255};
const Pixel kGrey{128, 128, 128};

[[maybe_unused]] Texture2D* solidTexture(const Pixel& colour)
{
    return makeTexture(std::vector<std::vector<Pixel>>(4, std::vector<Pixel>(4, colour)));
}

// A PNG of one row of pixels.
inline bool writeRowPng(const std::string& path, const std::vector<Pixel>& row)
{
    std::vector<unsigned char> data;
    for (const Pixel& p : row)
        data.insert(data.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                 static_cast<unsigned char>(p.b), 255});
    Image image;
    return image.initWithRawData(data.data(), static_cast<ssize_t>(data.size()), static_cast<int>(row.size()), 1, 8) &&
           image.saveToFile(path, false);
}

// A PNG of width x height whose pixel (x, y), y down from the top, is colour(x, y).
template <class Colour>
bool writePng(const std::string& path, int width, int height, Colour colour)
{
    std::vector<unsigned char> data;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = colour(x, y);
            data.insert(data.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                     static_cast<unsigned char>(p.b), 255});
        }
    Image image;
    return image.initWithRawData(data.data(), static_cast<ssize_t>(data.size()), width, height, 8) &&
           image.saveToFile(path, false);
}

// The 3D tests' name for the shared frame fixture.
class RenderFrame : public Render {
protected:
    // The frame as NAME.png in the folder DORVANE_SAVE_FRAMES names, if set.
    void saveFrame(const char* name)
    {
        const char* folder = std::getenv("DORVANE_SAVE_FRAMES");
        if (!folder)
            return;
        std::vector<unsigned char> pixels(kWidth * kHeight * 4), rows(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&pixels[(kHeight - 1 - y) * kWidth * 4], kWidth * 4, &rows[y * kWidth * 4]);
        Image image;
        image.initWithRawData(rows.data(), static_cast<ssize_t>(rows.size()), kWidth, kHeight, 8);
        image.saveToFile(std::string(folder) + "/" + name + ".png", false);
    }
};

} // namespace
