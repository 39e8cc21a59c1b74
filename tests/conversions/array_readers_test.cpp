// The array readers: elements of the wrong kind skipped, appending without
// clearing, the stop of the vertex reader, the string map's pairs and the
// owned array of points.
#include <map>
#include <string>
#include <vector>

#include "LuaArrayConversions.h"
#include "lua_harness.h"

namespace {

using ArrayReaders = LuaFixture;

TEST_F(ArrayReaders, ElementsOfTheWrongKindAreSkipped)
{
    // The 9 put in beforehand shows that the reader appends. '2' is kept because Lua converts
    // numeric strings; 'x', the table and the boolean are dropped without failing the call.
    std::vector<float> floats = {9};
    ASSERT_TRUE(read_lua_float_vector(L, push("{1.5, '2', 'x', {}, true, 3}"), &floats));
    EXPECT_EQ(floats, (std::vector<float>{9, 1.5f, 2, 3}));

    // Fractions are cut toward zero, 3.9 to 3. Both 2^31, one past the largest int, and NaN come
    // out as INT32_MIN.
    std::vector<int> ints;
    ASSERT_TRUE(read_lua_int_vector(L, push("{3.9, -1, 2^31, 0/0}"), &ints));
    EXPECT_EQ(ints, (std::vector<int>{3, -1, INT32_MIN, INT32_MIN}));

    // Values wrap modulo 65536: 65537 gives 1 and -1 gives 65535.
    std::vector<unsigned short> shorts;
    ASSERT_TRUE(read_lua_ushort_vector(L, push("{65537, -1}"), &shorts));
    EXPECT_EQ(shorts, (std::vector<unsigned short>{1, 65535}));

    // The number 1 is taken as text but the boolean is not. 'b\0c' keeps its zero byte, so the
    // expected string needs the explicit length 3.
    std::vector<std::string> strings;
    ASSERT_TRUE(read_lua_string_vector(L, push("{'a', 1, true, 'b\\0c'}"), &strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "1", std::string("b\0c", 3)}));

    // The skipped 5 leaves no gap: the third Lua element lands at index 1.
    std::vector<cc::Vec2> points;
    ASSERT_TRUE(read_lua_vec2_vector(L, push("{{x = 1}, 5, {y = 2}}"), &points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].y, 2);

    std::vector<cc::Vec3> vectors;
    ASSERT_TRUE(read_lua_vec3_vector(L, push("setmetatable({}, {__index = function(t, i) return {z = i} end})"),
                                     &vectors));
    EXPECT_TRUE(vectors.empty()); // the length of an empty table is 0, whatever __index says

    // A string and an index above the stack top are both refused, and the four floats read earlier
    // stay.
    EXPECT_FALSE(read_lua_float_vector(L, push("'1, 2'"), &floats));
    EXPECT_FALSE(read_lua_float_vector(L, lua_gettop(L) + 1, &floats));
    EXPECT_EQ(floats.size(), 4u);
}

TEST_F(ArrayReaders, VertexVectorStopsAtTheFirstBadElement)
{
    // The last element is well formed, yet its x = 4 never arrives: reading has ended before it.
    // The call returns false, but the vertex already converted stays in the vector.
    std::vector<cc::V3F_C4B_T2F> vertices;
    EXPECT_FALSE(read_lua_vertex_vector(
        L,
        push("{{vertices = {x = 1}, colors = {}, texCoords = {}}, 7,"
             " {vertices = {}, colors = 5, texCoords = {}},"
             " {vertices = {x = 4}, colors = {}, texCoords = {}}}"),
        &vertices));
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_EQ(vertices[0].vertices.x, 1);
    // An empty colors table gives an opaque color, alpha 255.
    EXPECT_EQ(vertices[0].colors.a, 255);
}

TEST_F(ArrayReaders, StringMap)
{
    // Entries merge into the map: "keep" survives and "a" is replaced. Numeric keys and values
    // become text, while the table value and the boolean key are dropped.
    std::map<std::string, std::string> map = {{"keep", "me"}, {"a", "old"}};
    ASSERT_TRUE(read_lua_string_map(L, push("{a = 'b', [1] = 'c', [2.5] = 3, d = {}, [true] = 'x'}"), &map));
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"keep", "me"}, {"a", "b"}, {"1", "c"}, {"2.5", "3"}}));
    // The numeric keys of the table are still numbers.
    EXPECT_TRUE(holds("v[1] == 'c' and v['1'] == nil"));
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(ArrayReaders, Vec2Array)
{
    // The address of the fixture serves as a recognizable non-null marker and is never
    // dereferenced. An empty table succeeds without writing either output, so a caller must set
    // both beforehand.
    cc::Vec2* points = reinterpret_cast<cc::Vec2*>(this);
    int count = -1;
    ASSERT_TRUE(read_lua_vec2_array(L, push("{}"), &points, &count));
    EXPECT_EQ(points, reinterpret_cast<cc::Vec2*>(this));
    EXPECT_EQ(count, -1);

    // One bad element fails the whole array here, whereas read_lua_vec2_vector skips it.
    EXPECT_FALSE(read_lua_vec2_array(L, push("{{x = 1}, 5}"), &points, &count));
    EXPECT_FALSE(read_lua_vec2_array(L, push("5"), &points, &count));
    EXPECT_EQ(count, -1);

    // On success the caller owns the array and must free it with delete[].
    ASSERT_TRUE(read_lua_vec2_array(L, push("{{x = 1, y = 2}, {x = '3'}}"), &points, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[0].y, 2);
    EXPECT_EQ(points[1].x, 3);
    delete[] points;
}

} // namespace
