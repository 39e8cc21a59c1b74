// The skeleton reader's time and memory grow with the size of the data, not
// with its square: names of bones, slots, skins, constraints, events and animations
// are found in constant time while a file is read, measured as the ratio of
// the times for n and 32n of each (32 when linear, a few times that as the
// larger one outgrows the caches, 1024 when quadratic), the best of a few runs
// each in the thread's processor time. Clipping polygons are cut once, in
// work that grows with their vertices: counted by the cutter.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define DORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORVANE_ASAN 1
#endif
#endif
#if DORVANE_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "Clipper.h"
#include "Skeleton.h"
#include "SkeletonData.h"
#include "SkeletonTriangles.h"
#include "heap_state.h"
#include "thread_time.h"

namespace {

using namespace spine;

std::string name(char kind, int i) { return std::string(1, kind) + std::to_string(i); }

// n of the one kind the test names, on a chain of bones (n bones when the kind
// is 'b', else a few).
std::string skeletonText(char kind, int n)
{
    const int bones = kind == 'b' ? n : 4;
    std::string text = R"({"bones":[{"name":"b0"})";
    for (int i = 1; i < bones; ++i)
        text += R"(,{"name":")" + name('b', i) + R"(","parent":")" + name('b', i - 1) + R"(","x":1})";
    text += R"(],"slots":[)";
    const int slots = kind == 's' || kind == 'k' ? n : 1;
    for (int i = 0; i < slots; ++i)
        text += std::string(i ? "," : "") + R"({"name":")" + name('s', i) + R"(","bone":"b)" +
                std::to_string(i % bones) + R"("})";
    text += "]";
    if (kind == 'k') {
        text += R"(,"skins":[)";
        for (int i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + R"({"name":")" + name('k', i) + R"(","attachments":{")" +
                    name('s', i) + R"(":{"p":{"type":"point"}}}})";
        text += "]";
    }
    if (kind == 't' || kind == 'i') {
        text += kind == 't' ? R"(,"transform":[)" : R"(,"ik":[)";
        for (int i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + R"({"name":")" + name(kind, i) + R"(","bones":["b)" +
                    std::to_string(1 + i % 2) + R"("],"target":"b3"})";
        text += "]";
    }
    if (kind == 'e') {
        text += R"(,"events":{)";
        for (int i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + "\"" + name('e', i) + R"(":{"int":1})";
        text += R"(},"animations":{"play":{"events":[)";
        for (int i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + R"({"time":0.5,"name":")" + name('e', n - 1 - i) + R"("})";
        text += "]}}";
    }
    if (kind == 'a') {
        text += R"(,"animations":{)";
        for (int i = 0; i < n; ++i)
            text += std::string(i ? "," : "") + "\"" + name('a', i) + R"(":{"bones":{"b1":{"rotate":[{"angle":5}]}}})";
        text += "}";
    }
    return text + "}";
}

// The best of `runs` times of one read, in seconds; fails when it does not read.
double bestReadTime(const std::string& text, int runs)
{
    bool read = true;
    const double best = bestThreadTime(runs, [&]() {
        SkeletonJson json(nullptr);
        if (!json.readSkeletonData(text.data(), text.size())) {
            ADD_FAILURE() << json.getError();
            read = false;
        }
    });
    return read ? best : 0;
}

TEST(SpineReaderGrowth, NamesAreFoundWithoutScanningTheLists)
{
    const struct {
        char kind;
        const char* what;
    } cases[] = {{'b', "bones in a chain"}, {'s', "slots"}, {'k', "skins"}, {'t', "transform constraints"},
                 {'i', "IK constraints"}, {'e', "event keys"}, {'a', "animations"}};
    const int n = 1000, scale = 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string small = skeletonText(c.kind, n), large = skeletonText(c.kind, scale * n);
        {
            SkeletonJson json(nullptr);
            auto data = json.readSkeletonData(large.data(), large.size());
            ASSERT_TRUE(data) << c.what << ": " << json.getError();
            if (c.kind == 'b') {
                EXPECT_EQ(data->findBone(name('b', scale * n - 1)), scale * n - 1);
                EXPECT_EQ(data->bones.back().parent, scale * n - 2) << "each bone's parent is the one before";
            }
            if (c.kind == 'k') {
                EXPECT_EQ(data->findSkin(name('k', scale * n - 1)), data->skins.back().get());
            }
            if (c.kind == 'a') {
                EXPECT_EQ(data->findAnimation(name('a', 7)), data->animations[7].get());
            }
            if (c.kind == 'e') {
                EXPECT_EQ(data->findEvent(name('e', 5)), 5);
            }
            if (c.kind == 't') {
                EXPECT_EQ(data->findTransformConstraint(name('t', scale * n - 1)), scale * n - 1);
            }
        }
        const double smallTime = bestReadTime(small, 5), largeTime = bestReadTime(large, 2);
        if (!(smallTime > 0)) {
            ADD_FAILURE() << c.what << ": no time measured";
            continue;
        }
        EXPECT_LT(largeTime / smallTime, 450.0)
            << c.what << ": " << n << " read in " << smallTime << " s, " << scale * n << " in " << largeTime << " s";
    }
}

// n slots and n draw-order keys, each moving the first slot one place on.
std::string drawOrderText(int n)
{
    std::string text = R"({"bones":[{"name":"b0"}],"slots":[)";
    for (int i = 0; i < n; ++i)
        text += std::string(i ? "," : "") + R"({"name":")" + name('s', i) + R"(","bone":"b0"})";
    text += R"(],"animations":{"shuffle":{"drawOrder":[)";
    for (int i = 0; i < n; ++i)
        text += std::string(i ? "," : "") + R"({"time":)" + std::to_string(i) +
                R"(,"offsets":[{"slot":"s0","offset":1}]})";
    return text + "]}}}";
}

// Bytes the program's allocations hold now.
size_t heldBytes()
{
#if DORVANE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return heapBytesInUse();
#endif
}

// What a draw-order key keeps grows with the offsets the file gives, not
// with the skeleton's slots: a small file of many keys over many slots
// makes data in proportion to its size.
TEST(SpineReaderGrowth, DrawOrderKeysKeepOnlyTheirOffsets)
{
    const int n = 4000;
    const std::string text = drawOrderText(n);
    SkeletonJson json(nullptr);
    const size_t before = heldBytes();
    auto data = json.readSkeletonData(text.data(), text.size());
    const size_t held = heldBytes() - before;
    ASSERT_TRUE(data) << json.getError();
    // A place for every slot in every key would be 4 n^2 bytes: 64 MB.
    EXPECT_LT(held, 16 * text.size()) << "a file of " << text.size() << " bytes";

    Skeleton skeleton(*data);
    data->findAnimation("shuffle")->apply(skeleton, 5, false, 1, true);
    const std::vector<int>& order = skeleton.getDrawOrder();
    ASSERT_EQ(order.size(), static_cast<size_t>(n));
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[2], 2);
    EXPECT_EQ(order.back(), n - 1);
}

// A draw-order key moves the slots it names by their offsets; the others
// keep their order in the places left. Keys out of order, out of range or
// onto a taken place are refused.
TEST(SpineReaderGrowth, DrawOrderKeysPlaceTheSlots)
{
    const struct {
        const char* key;
        std::vector<int> order;   // empty: refused
    } cases[] = {
        {R"({})", {0, 1, 2, 3, 4, 5}},
        {R"({"offsets":[]})", {0, 1, 2, 3, 4, 5}},
        {R"({"offsets":[{"slot":"s5","offset":0}]})", {0, 1, 2, 3, 4, 5}},
        {R"({"offsets":[{"slot":"s0","offset":2}]})", {1, 2, 0, 3, 4, 5}},
        {R"({"offsets":[{"slot":"s4","offset":-4}]})", {4, 0, 1, 2, 3, 5}},
        {R"({"offsets":[{"slot":"s1","offset":3},{"slot":"s3","offset":-3}]})", {3, 0, 2, 4, 1, 5}},
        {R"({"offsets":[{"slot":"s0","offset":5},{"slot":"s5","offset":-5}]})", {5, 1, 2, 3, 4, 0}},
        {R"({"offsets":[{"slot":"s2","offset":0},{"slot":"s1","offset":0}]})", {}},
        {R"({"offsets":[{"slot":"s0","offset":1},{"slot":"s1","offset":0}]})", {}},
        {R"({"offsets":[{"slot":"s5","offset":1}]})", {}},
        {R"({"offsets":[{"slot":"s1","offset":-2}]})", {}},
        {R"({"offsets":[{"slot":"s9","offset":0}]})", {}},
    };
    for (const auto& c : cases) {
        std::string text = R"({"bones":[{"name":"b0"}],"slots":[)";
        for (int i = 0; i < 6; ++i)
            text += std::string(i ? "," : "") + R"({"name":")" + name('s', i) + R"(","bone":"b0"})";
        text += std::string(R"(],"animations":{"a":{"drawOrder":[)") + c.key + "]}}}";
        SkeletonJson json(nullptr);
        auto data = json.readSkeletonData(text.data(), text.size());
        if (c.order.empty()) {
            EXPECT_FALSE(data) << c.key;
            EXPECT_NE(json.getError().find("draw order"), std::string::npos) << c.key << ": " << json.getError();
            continue;
        }
        ASSERT_TRUE(data) << c.key << ": " << json.getError();
        Skeleton skeleton(*data);
        skeleton.getDrawOrder() = {5, 4, 3, 2, 1, 0};
        data->findAnimation("a")->apply(skeleton, 0, false, 1, true);
        EXPECT_EQ(skeleton.getDrawOrder(), c.order) << c.key;
    }
}

// The reader still refuses a name given twice, whatever its place in the list.
TEST(SpineReaderGrowth, RepeatedNamesAreStillRefused)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"bones":[{"name":"a"},{"name":"b","parent":"a"},{"name":"a","parent":"b"}]})", "bone \"a\" appears twice"},
        {R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"a"},{"name":"t","bone":"a"},{"name":"s","bone":"a"}]})",
         "slot \"s\" appears twice"},
        {R"({"bones":[{"name":"a"},{"name":"b","parent":"a"}],"transform":[{"name":"t","bones":["b"],"target":"a"},
            {"name":"u","bones":["b"],"target":"a"},{"name":"t","bones":["b"],"target":"a"}]})",
         "constraint \"t\" appears twice"},
        {R"({"bones":[{"name":"a"}],"skins":[{"name":"x"},{"name":"y"},{"name":"x"}]})", "skin \"x\" appears twice"},
        {R"({"bones":[{"name":"a"},{"name":"b","parent":"c"},{"name":"c","parent":"a"}]})", "parent bone not found: c"},
    };
    for (const auto& c : cases) {
        SkeletonJson json(nullptr);
        EXPECT_FALSE(json.readSkeletonData(c.text, std::string(c.text).size())) << c.text;
        EXPECT_NE(json.getError().find(c.error), std::string::npos) << json.getError();
    }
}

// Lookups after the read see the lists as they are, also when they change.
TEST(SpineReaderGrowth, LookupsFollowTheLists)
{
    SkeletonData data;
    for (const char* bone : {"root", "arm", "hand"}) {
        data.bones.emplace_back();
        data.bones.back().name = bone;
    }
    EXPECT_EQ(data.findBone("hand"), 2);
    EXPECT_EQ(data.findBone("leg"), -1);
    data.bones.emplace_back();
    data.bones.back().name = "leg";
    EXPECT_EQ(data.findBone("leg"), 3) << "a bone added after a lookup";
    data.bones.erase(data.bones.begin() + 1);
    EXPECT_EQ(data.findBone("hand"), 1) << "after the list shrank";
    EXPECT_EQ(data.findBone("arm"), -1);
    data.bones[0].name = "base";
    EXPECT_EQ(data.findBone("root"), -1) << "a renamed entry is not found under its old name";
    EXPECT_EQ(data.findBone("base"), 0) << "but under its new one";
}

// A clip of n random vertices (a polygon that crosses itself all over, as a
// hostile file has it) over a 200 x 200 region.
std::string clipText(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(-100, 100);
    std::string vertices;
    for (int i = 0; i < n * 2; ++i)
        vertices += (i ? "," : "") + std::to_string(coordinate(random));
    return R"({"bones":[{"name":"root"}],"slots":[{"name":"clip","bone":"root","attachment":"c"},)"
           R"({"name":"body","bone":"root","attachment":"white"}],"skins":[{"name":"default","attachments":{)"
           R"("clip":{"c":{"type":"clipping","vertexCount":)" +
           std::to_string(n) + R"(,"vertices":[)" + vertices +
           R"(]}},"body":{"white":{"width":200,"height":200}}}}]})";
}

// Once cut, a clip is not cut again while its vertices stay: frames after the
// first cut nothing (cutting such a polygon anew each frame grows with the
// square of its vertices), and each still draws what the clip leaves.
TEST(SpineReaderGrowth, ClipsAreNotCutAgainEachFrame)
{
    auto atlas = Atlas::parse("page.png\nsize: 16, 16\nwhite\n  xy: 8, 8\n  size: 8, 8\n", "");
    ASSERT_NE(atlas, nullptr);
    const int frames = 20;
    for (int n : {500, 2000}) {
        const std::string text = clipText(n, 7);
        SkeletonJson json(atlas.get());
        auto data = json.readSkeletonData(text.data(), text.size());
        ASSERT_TRUE(data) << json.getError();
        Skeleton skeleton(*data);
        skeleton.updateWorldTransform();
        SkeletonTriangles triangles;
        std::size_t drawn = 0;
        auto frame = [&]() {
            drawn = 0;
            triangles.walk(skeleton, [&drawn](int, const Attachment&, const float*, const float*, std::size_t count) {
                drawn += count;
            });
        };
        frame();
        const std::size_t first = drawn;
        ASSERT_GT(first, 0u) << "the clip leaves something of the body";
        const Clipper::CutWork before = Clipper::cutWork();
        for (int f = 0; f < frames; ++f) {
            frame();
            ASSERT_EQ(drawn, first) << n << " vertices, frame " << f;
        }
        EXPECT_EQ(Clipper::cutWork().polygons, before.polygons) << n << " vertices: cut again";
        EXPECT_EQ(Clipper::cutWork().vertexTests, before.vertexTests) << n << " vertices";
    }
}

// A polygon of n vertices with a few notches is cut in time about in
// proportion to n: an ear is tested against the notches' vertices only.
TEST(SpineReaderGrowth, CuttingGrowsWithTheVerticesTimesTheNotches)
{
    auto polygon = [](int n) {
        std::vector<float> points;
        for (int i = 0; i < n; ++i) {
            const double angle = 6.283185307179586 * i / n;
            const double radius = i % (n / 8) == 0 ? 50 : 100;  // eight notches
            points.push_back(static_cast<float>(radius * std::cos(angle)));
            points.push_back(static_cast<float>(radius * std::sin(angle)));
        }
        return points;
    };
    // More vertices on the circle would turn too little for floats to tell
    // them from flat ones.
    const int n = 1000, scale = 4;
    const std::vector<float> small = polygon(n), large = polygon(scale * n);
    auto testsOf = [](const std::vector<float>& points, std::vector<unsigned>& cut) {
        const std::size_t before = Clipper::cutWork().vertexTests;
        cut = Clipper::cut(points);
        return Clipper::cutWork().vertexTests - before;
    };
    std::vector<unsigned> cut;
    const std::size_t smallTests = testsOf(small, cut);
    EXPECT_EQ(cut.size(), static_cast<std::size_t>(n - 2) * 3) << "a simple polygon is cut into n - 2 triangles";
    const std::size_t largeTests = testsOf(large, cut);
    EXPECT_EQ(cut.size(), static_cast<std::size_t>(scale * n - 2) * 3);
    // Linear: about `scale` times the tests; testing every vertex against
    // every ear would be scale^2 times.
    ASSERT_GT(smallTests, 0u);
    EXPECT_LT(largeTests, 2 * scale * smallTests)
        << n << " vertices cut with " << smallTests << " tests, " << scale * n << " with " << largeTests;
}

}  // namespace
