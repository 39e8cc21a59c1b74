// Long OBJ faces: a face of more corners than the reader cuts is refused with
// a log line in time that grows with the file, not with the square of the
// face's corners (the ratio of the times for n and kGrowthScale n corners,
// best of a few runs each, in the thread's processor time); polygons up to the limit are
// cut into their triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "3d/ObjFile.h"
#include "3d/Sprite3D.h"
#include "temp_folder.h"
#include "thread_time.h"

using namespace cc;

namespace {

// One convex face of `corners` corners round a circle.
std::string polygon(int corners)
{
    std::string text;
    for (int i = 0; i < corners; ++i) {
        const double angle = 6.283185307179586 * i / corners;
        text += "v " + std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " 0\n";
    }
    text += "f";
    for (int i = 1; i <= corners; ++i)
        text += " " + std::to_string(i);
    return text + "\n";
}

// Reads the file as the 3D sprites and the navigation mesh do.
void readAsBoth(const std::string& path)
{
    ObjModel model;
    readObjModel(path, &model);
    readObjTriangles(path);
}

TEST(ObjFaces, LongFacesAreRefusedInLinearTime)
{
    TempFolder folder;
    const int n = 1250, large = kGrowthScale * n;
    folder.write("small.obj", polygon(n));
    folder.write("large.obj", polygon(large));
    for (const char* name : {"small.obj", "large.obj"}) {
        const std::string path = folder.file(name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Sprite3D::create(path), nullptr) << name;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("OBJ file " + path + " refused: a face has more than 255 corners"), std::string::npos)
            << out;
        ObjModel model;
        std::string error;
        EXPECT_FALSE(readObjModel(path, &model, &error));
        EXPECT_EQ(error, "a face has more than 255 corners");
        EXPECT_TRUE(readObjTriangles(path).empty()) << "what the navigation mesh reads";
    }
    const GrowthTimes times = bestGrowthTimes(
        3, [&] { readAsBoth(folder.file("small.obj")); }, [&] { readAsBoth(folder.file("large.obj")); });
    EXPECT_LT(times.ratio(), kGrowthBound)
        << n << " corners in " << times.small << " s, " << large << " in " << times.large << " s";
}

TEST(ObjFaces, PolygonsUpToTheLimitAreCut)
{
    TempFolder folder;
    const struct {
        int corners;
        size_t triangleCorners;  // 0: refused
    } cases[] = {{3, 3}, {4, 6}, {17, 45}, {255, 759}, {256, 0}, {300, 0}, {511, 0}, {512, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        const std::string name = "face" + std::to_string(c.corners) + ".obj";
        folder.write(name, polygon(c.corners));
        EXPECT_EQ(readObjTriangles(folder.file(name)).size(), c.triangleCorners);
    }
    // A long face among short ones in other groups still refuses the file.
    folder.write("mixed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\ng b\n" + polygon(300) +
                                  "g c\nf 1 2 3\n");
    EXPECT_TRUE(readObjTriangles(folder.file("mixed.obj")).empty());
}

} // namespace
