// Fixture files of the 3D tests, written into a test's folder: a model of
// two named groups with a material library and its texture, a height map
// rising along x, six cube faces and an odd-sized face, an animation file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/Image.h"
#include "temp_folder.h"

// A file's bytes, empty when it cannot be read.
inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A PNG of `width` x `height` whose red channel at (x, y) is red(x, y).
template <class Red>
bool writeRedPng(const std::string& path, int width, int height, Red red)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(static_cast<size_t>(y) * width + x) * 4] = static_cast<unsigned char>(red(x, y));
    cc::Image image;
    return image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8) &&
           image.saveToFile(path, false);
}

inline bool write3dFixtures(const TempFolder& folder)
{
    // "body": a 2 x 1 quad at z = 0; "head": one triangle up to (1, 3, 1).
    folder.write("model.obj",
                 "mtllib model.mtl\n"
                 "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 2 0\nv 1 3 1\nv 1 2 0\n"
                 "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                 "g body\nusemtl skin\nf 1/1 2/2 3/3 4/4\n"
                 "g head\nusemtl plain\nf 5 6 7\n");
    folder.write("model.mtl", "newmtl skin\nKd 1 1 1\nmap_Kd skin.png\nnewmtl plain\nKd 1 0 0\n");
    folder.write("anim.json", R"({"animations": [{"name": "walk", "duration": 2}, {"name": "run", "duration": 1}]})");
    bool ok = writeRedPng(folder.file("skin.png"), 2, 2, [](int, int) { return 128; });
    ok = ok && writeRedPng(folder.file("height.png"), 5, 5, [](int x, int) { return x * 50; });
    for (const char* face : {"px", "nx", "py", "ny", "pz", "nz"})
        ok = ok && writeRedPng(folder.file(std::string(face) + ".png"), 4, 4, [](int, int) { return 0; });
    ok = ok && writeRedPng(folder.file("wide.png"), 4, 2, [](int, int) { return 0; });
    return ok;
}
