// Clipping attachments without GL: the clipper's pieces and clipped triangles
// measured by area and by texture coordinates that must follow the points,
// and the skeleton's drawn triangles from clip.json (a 40 x 40 square from
// (-20, -20) clipped by a triangle or by a U-shaped polygon until the
// square's slot, then an 8 x 8 square at (30, 0) drawn whole; or by a
// triangle whose end is its own slot, which clips to the end).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clipper.h"
#include "SkeletonTriangles.h"

namespace {

using namespace spine;

float area(const std::vector<float>& triangles)
{
    double sum = 0;
    for (std::size_t i = 0; i + 5 < triangles.size(); i += 6)
        sum += std::fabs((triangles[i + 2] - triangles[i]) * (triangles[i + 5] - triangles[i + 1]) -
                         (triangles[i + 3] - triangles[i + 1]) * (triangles[i + 4] - triangles[i])) /
               2;
    return static_cast<float>(sum);
}

// Even-odd test of a point against a polygon of x, y pairs.
bool inside(const std::vector<float>& polygon, float x, float y)
{
    bool in = false;
    const std::size_t n = polygon.size() / 2;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = polygon[i * 2], yi = polygon[i * 2 + 1], xj = polygon[j * 2], yj = polygon[j * 2 + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

const std::vector<float> kTriangle = {-20, -20, 20, -20, -20, 20};  // counter-clockwise
const std::vector<float> kNotch = {-20, 20, -8, 20, -8, -8, 8, -8, 8, 20, 20, 20, 20, -20, -20, -20};  // clockwise U

TEST(SpineClipping, PiecesCoverThePolygon)
{
    const struct {
        std::vector<float> polygon;
        float area;
        const char* what;
    } rows[] = {
        {kTriangle, 800, "triangle"},
        {kNotch, 40 * 40 - 16 * 28, "U, clockwise"},
        {{0, 0, 10, 0, 10, 10, 5, 2, 0, 10}, 100 - 40, "arrow head with a deep notch"},
        {{0, 0, 10, 0, 20, 0}, 0, "flat"},
        {{0, 0, 10, 0}, 0, "two points"},
    };
    for (const auto& row : rows) {
        const std::vector<float> pieces = Clipper::triangulate(row.polygon);
        EXPECT_NEAR(area(pieces), row.area, 1e-3f) << row.what;
        for (std::size_t i = 0; i + 5 < pieces.size(); i += 6) {
            const float cx = (pieces[i] + pieces[i + 2] + pieces[i + 4]) / 3;
            const float cy = (pieces[i + 1] + pieces[i + 3] + pieces[i + 5]) / 3;
            EXPECT_TRUE(inside(row.polygon, cx, cy)) << row.what << ": a piece centred at " << cx << ", " << cy;
        }
    }
}

TEST(SpineClipping, TrianglesKeepOnlyWhatLiesInside)
{
    // The 40 x 40 square as two triangles, u and v running 0..1 across it.
    const float square[2][6] = {{-20, -20, 20, -20, 20, 20}, {20, 20, -20, 20, -20, -20}};
    auto uvOf = [](float x, float y, float* uv) {
        uv[0] = (x + 20) / 40;
        uv[1] = (20 - y) / 40;
    };
    const struct {
        std::vector<float> polygon;
        float area;
        const char* what;
    } rows[] = {
        {kTriangle, 800, "half the square"},
        {kNotch, 1152, "the square less the notch"},
        {{-30, -30, 30, -30, 30, 30, -30, 30}, 1600, "all of it"},
        {{30, 30, 40, 30, 40, 40}, 0, "none of it"},
        {{0, 0, 10, 0, 20, 0}, 0, "a flat polygon clips all away"},
    };
    for (const auto& row : rows) {
        Clipper clipper;
        clipper.start(row.polygon, -1);
        std::vector<float> points, uvs;
        for (const auto& triangle : square) {
            float uv[6];
            for (int k = 0; k < 3; ++k)
                uvOf(triangle[k * 2], triangle[k * 2 + 1], uv + k * 2);
            clipper.clipTriangle(triangle, uv, points, uvs);
        }
        EXPECT_NEAR(area(points), row.area, 1e-2f) << row.what;
        EXPECT_EQ(points.size(), uvs.size()) << row.what;
        for (std::size_t i = 0; i + 1 < points.size() && i + 1 < uvs.size(); i += 2) {
            float expected[2];
            uvOf(points[i], points[i + 1], expected);
            EXPECT_NEAR(uvs[i], expected[0], 1e-4f) << row.what << " u at " << points[i] << ", " << points[i + 1];
            EXPECT_NEAR(uvs[i + 1], expected[1], 1e-4f) << row.what << " v at " << points[i] << ", " << points[i + 1];
        }
        for (std::size_t i = 0; i + 5 < points.size(); i += 6) {
            const float cx = (points[i] + points[i + 2] + points[i + 4]) / 3;
            const float cy = (points[i + 1] + points[i + 3] + points[i + 5]) / 3;
            EXPECT_TRUE(inside(row.polygon, cx, cy)) << row.what << ": a triangle centred at " << cx << ", " << cy;
        }
    }
}

TEST(SpineClipping, ClippingRunsFromItsSlotToItsEndSlot)
{
    auto atlas = Atlas::parse("page.png\nsize: 16, 16\nred\n  xy: 0, 0\n  size: 8, 8\nwhite\n  xy: 8, 8\n  size: 8, 8\n", "");
    ASSERT_NE(atlas, nullptr);
    SkeletonJson json(atlas.get());
    auto data = json.readSkeletonDataFile("clip.json");
    ASSERT_NE(data, nullptr) << json.getError();
    Skeleton skeleton(*data);
    SkeletonTriangles triangles;
    auto drawnAreas = [&]() {
        std::vector<std::pair<std::string, float>> drawn;
        triangles.walk(skeleton, [&](int slot, const Attachment&, const float* points, const float*, std::size_t count) {
            drawn.emplace_back(skeleton.getSlots()[slot].data->name, area(std::vector<float>(points, points + count * 2)));
        });
        return drawn;
    };
    using Drawn = std::vector<std::pair<std::string, float>>;
    auto expectDrawn = [](const Drawn& actual, const Drawn& expected, const char* what) {
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].first, expected[i].first) << what;
            EXPECT_NEAR(actual[i].second, expected[i].second, 1e-2f) << what << ": " << actual[i].first;
        }
    };
    expectDrawn(drawnAreas(), {{"square", 800}, {"after", 64}}, "triangle clip");
    ASSERT_TRUE(skeleton.setAttachment("clip", "notch"));
    expectDrawn(drawnAreas(), {{"square", 1152}, {"after", 64}}, "U clip");
    // Moved after the square, the clip has nothing left to clip.
    skeleton.getDrawOrder() = {1, 2, 0};
    expectDrawn(drawnAreas(), {{"square", 1600}, {"after", 64}}, "clip drawn last");
    // Its end slot drawn before it, the clip runs to the end: the square
    // is whole, the slot after the clip outside the triangle.
    skeleton.getDrawOrder() = {1, 0, 2};
    expectDrawn(drawnAreas(), {{"square", 1600}}, "end slot drawn before the clip");
    // The editor writes the clip's own slot as its end when none is chosen:
    // it runs to the end of the draw order too.
    skeleton.getDrawOrder() = {0, 1, 2};
    ASSERT_TRUE(skeleton.setAttachment("clip", "open"));
    expectDrawn(drawnAreas(), {{"square", 800}}, "clip ending at its own slot");
    // Without its slot, nothing is clipped.
    ASSERT_TRUE(skeleton.setAttachment("clip", ""));
    expectDrawn(drawnAreas(), {{"square", 1600}, {"after", 64}}, "no clip");
}

// A clip's triangles are kept from frame to frame and cut again when its
// shape changes: here a 40 x 40 square over the drawn square, on a bone of
// its own, its third corner (20, 20) on the bone "tip" when weighted. With
// that corner moved to (-10, -10) the clip is a dart of area 400, which the
// square's triangles would overrun.
TEST(SpineClipping, ClipsAreCutAgainWhenTheirShapeChanges)
{
    auto atlas = Atlas::parse("page.png\nsize: 16, 16\nwhite\n  xy: 8, 8\n  size: 8, 8\n", "");
    ASSERT_NE(atlas, nullptr);
    const std::string plain = R"("vertexCount":4,"vertices":[-20,-20,20,-20,20,20,-20,20])";
    const std::string weighted =
        R"("vertexCount":4,"vertices":[1,1,-20,-20,1,1,1,20,-20,1,1,2,0,0,1,1,1,-20,20,1])";
    auto text = [](const std::string& vertices) {
        return R"({"bones":[{"name":"root"},{"name":"holder","parent":"root"},{"name":"tip","parent":"root","x":20,"y":20}],
            "slots":[{"name":"clip","bone":"holder","attachment":"c"},{"name":"square","bone":"root","attachment":"white"}],
            "skins":[{"name":"default","attachments":{"clip":{"c":{"type":"clipping",)" +
               vertices + R"(}},"square":{"white":{"width":40,"height":40}}}}]})";
    };
    const struct {
        const std::string* vertices;
        std::function<void(Skeleton&)> change;
        float area;
        const char* what;
    } rows[] = {
        {&plain, [](Skeleton& s) { s.findBone("holder")->x = 10; }, 1200, "clip moved by its bone"},
        {&plain, [](Skeleton& s) { s.findBone("holder")->scaleX = -1; }, 1600, "clip mirrored by its bone"},
        {&plain, [](Skeleton& s) { s.findSlot("clip")->deform = {0, 0, 0, 0, -30, -30, 0, 0}; }, 400,
         "a deformed corner"},
        {&weighted, [](Skeleton& s) { s.findBone("tip")->x = s.findBone("tip")->y = -10; }, 400,
         "a weighted corner's bone moved"},
    };
    for (const auto& row : rows) {
        SkeletonJson json(atlas.get());
        const std::string file = text(*row.vertices);
        auto data = json.readSkeletonData(file.data(), file.size());
        ASSERT_NE(data, nullptr) << row.what << ": " << json.getError();
        Skeleton skeleton(*data);
        skeleton.updateWorldTransform();
        SkeletonTriangles triangles;
        auto drawnArea = [&]() {
            float sum = 0;
            triangles.walk(skeleton, [&](int, const Attachment&, const float* points, const float*, std::size_t count) {
                sum += area(std::vector<float>(points, points + count * 2));
            });
            return sum;
        };
        EXPECT_NEAR(drawnArea(), 1600, 1e-2f) << row.what << ": before";
        row.change(skeleton);
        skeleton.updateWorldTransform();
        EXPECT_NEAR(drawnArea(), row.area, 1e-2f) << row.what;
        EXPECT_NEAR(drawnArea(), row.area, 1e-2f) << row.what << ": drawn again";
    }
}

}  // namespace
