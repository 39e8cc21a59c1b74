// Fixture geometry of the navigation-mesh tests and benchmark: a flat square
// grid of unit quads on y = 0, centred on the origin, as a Wavefront OBJ file.
#pragma once

#include <fstream>
#include <string>

inline bool writeNavMeshGrid(const std::string& path, int cells)
{
    std::ofstream out(path);
    const float half = cells / 2.0f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            out << "v " << (x - half) << " 0 " << (z - half) << "\n";
    const int row = cells + 1;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            const int a = z * row + x + 1;  // OBJ indices start at 1
            out << "f " << a << " " << a + row << " " << a + row + 1 << " " << a + 1 << "\n";
        }
    return static_cast<bool>(out);
}
