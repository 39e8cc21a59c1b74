// The table readers of fixed records: defaults of nil keys, the number rule
// of each field, __index honoured, failed tests leaving the record
// untouched, partial writes where a reader stops early.
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "LuaPhysicsConversions.h"
#include "LuaRecordConversions.h"
#include "LuaStructConversions.h"
#include "lua_harness.h"

namespace {

// A reader run on a record whose fields all start at 7 (so untouched and
// partly written records show), the fields returned in their order.
using FieldsReader = std::function<bool(lua_State*, int, std::vector<double>*)>;

const double S = 7; // the starting value of every field

// Adapts a typed reader to FieldsReader. The fields callable applies a given function to each
// field in a fixed order, so one description of the record serves both to seed it before the read
// and to collect it afterwards.
template <class Record, class Read, class Fields>
FieldsReader fields_of(Read read, Fields fields)
{
    return [read, fields](lua_State* L, int index, std::vector<double>* out) {
        Record record;
        // The fields differ in type, from bytes to floats, so the starting value is cast to the
        // type of each one.
        fields(record, [&](auto& field) { field = static_cast<std::remove_reference_t<decltype(field)>>(S); });
        bool ok = read(L, index, &record, "test");
        out->clear();
        // Collected whatever the reader returned, so a case can show which fields were written
        // before a failure.
        fields(record, [&](auto& field) { out->push_back(static_cast<double>(field)); });
        return ok;
    };
}

// Built once, on the first call, and shared by the cases. The order in which a lambda visits the
// fields is the order in which kCases must list the expected values.
const std::map<std::string, FieldsReader>& readers()
{
    static const std::map<std::string, FieldsReader> table = {
        {"vec2", fields_of<cc::Vec2>(read_lua_vec2, [](auto& r, auto f) { f(r.x); f(r.y); })},
        {"vec3", fields_of<cc::Vec3>(read_lua_vec3, [](auto& r, auto f) { f(r.x); f(r.y); f(r.z); })},
        {"vec4", fields_of<cc::Vec4>(read_lua_vec4, [](auto& r, auto f) { f(r.x); f(r.y); f(r.z); f(r.w); })},
        {"quaternion",
         fields_of<cc::Quaternion>(read_lua_quaternion, [](auto& r, auto f) { f(r.x); f(r.y); f(r.z); f(r.w); })},
        {"size", fields_of<cc::Size>(read_lua_size, [](auto& r, auto f) { f(r.width); f(r.height); })},
        {"rect", fields_of<cc::Rect>(read_lua_rect, [](auto& r, auto f) {
             // The record nests origin and size, but the Lua table is flat with x, y, width and
             // height.
             f(r.origin.x); f(r.origin.y); f(r.size.width); f(r.size.height);
         })},
        {"tex2f", fields_of<cc::Tex2F>(read_lua_tex2f, [](auto& r, auto f) { f(r.u); f(r.v); })},
        {"physics_material", fields_of<cc::PhysicsMaterial>(read_lua_physics_material, [](auto& r, auto f) {
             // A nil field in the middle reads as 0 and does not stop the others: density 1 and
             // friction 0.5 give 1, 0, 0.5.
             f(r.density); f(r.restitution); f(r.friction);
         })},
        {"color3b", fields_of<cc::Color3B>(read_lua_color3b, [](auto& r, auto f) { f(r.r); f(r.g); f(r.b); })},
        {"color4b", fields_of<cc::Color4B>(read_lua_color4b, [](auto& r, auto f) { f(r.r); f(r.g); f(r.b); f(r.a); })},
        {"color4f", fields_of<cc::Color4F>(read_lua_color4f, [](auto& r, auto f) { f(r.r); f(r.g); f(r.b); f(r.a); })},
        {"blend_func", fields_of<cc::BlendFunc>(read_lua_blend_func, [](auto& r, auto f) { f(r.src); f(r.dst); })},
        {"tex_params", fields_of<cc::Texture2D::TexParams>(read_lua_tex_params, [](auto& r, auto f) {
             // Unsigned fields wrap modulo 2^32, so a wrapT of -1 reads as 4294967295.
             f(r.minFilter); f(r.magFilter); f(r.wrapS); f(r.wrapT);
         })},
        {"affine", fields_of<cc::AffineTransform>(read_lua_affine_transform, [](auto& r, auto f) {
             // The affine reader has no defaults: a nil field ends the read with failure. With a
             // to tx given and ty missing, five fields are written and ty keeps 7. A field that is
             // present but not numeric, such as a = 'x', counts as 0 and the read goes on.
             f(r.a); f(r.b); f(r.c); f(r.d); f(r.tx); f(r.ty);
         })},
        {"mesh_vertex_attrib", fields_of<cc::MeshVertexAttrib>(read_lua_mesh_vertex_attrib, [](auto& r, auto f) {
             // Fractions are cut, so a size of 3.9 reads as 3. The empty table succeeds with four
             // zeros.
             f(r.size); f(r.type); f(r.vertexAttrib); f(r.attribSizeBytes);
         })},
        {"v3f_c4b_t2f", fields_of<cc::V3F_C4B_T2F>(read_lua_v3f_c4b_t2f, [](auto& r, auto f) {
             // The three parts are read in this order and each must be a table. With colors = 5
             // the vertices are already written, the colors and texCoords stay at 7 and the read
             // fails; without vertices nothing is written. Inside a part the usual defaults hold,
             // so a missing alpha is 255.
             f(r.vertices.x); f(r.vertices.y); f(r.vertices.z);
             f(r.colors.r); f(r.colors.g); f(r.colors.b); f(r.colors.a);
             f(r.texCoords.u); f(r.texCoords.v);
         })},
        {"navmesh_agent_param", fields_of<cc::NavMeshAgentParam>(read_lua_navmesh_agent_param, [](auto& r, auto f) {
             // The two ranges follow the radius unless given: a radius of 2 yields 12 * 2 = 24 and
             // 30 * 2 = 60. updateFlags and queryFilterType keep the low eight bits, so 256
             // becomes 0 and 300 becomes 44. A field of the wrong type takes its default, not 0.
             f(r.radius); f(r.height); f(r.maxAcceleration); f(r.maxSpeed); f(r.collisionQueryRange);
             f(r.pathOptimizationRange); f(r.separationWeight); f(r.updateFlags); f(r.obstacleAvoidanceType);
             f(r.queryFilterType);
         })},
        {"off_mesh_link", fields_of<cc::OffMeshLinkData>(
                              [](lua_State* L, int i, cc::OffMeshLinkData* out, const char*) {
                                  // This reader takes no caller name, so the lambda accepts the
                                  // fourth argument and drops it to fit the call made in
                                  // fields_of.
                                  return read_lua_off_mesh_link_data(L, i, out);
                              },
                              [](auto& r, auto f) {
                                  // Both positions are required and the start is read first: a
                                  // start alone is written and the read still fails, while an end
                                  // alone writes nothing.
                                  f(r.startPosition.x); f(r.startPosition.y); f(r.startPosition.z);
                                  f(r.endPosition.x); f(r.endPosition.y); f(r.endPosition.z);
                              })},
    };
    return table;
}

// One row of the table: a key of readers(), the Lua expression to read, the result, and the fields
// afterwards, where S marks one that was not written.
struct RecordCase {
    const char* reader;
    const char* lua;
    bool ok;
    std::vector<double> fields;
};

const float kInf = std::numeric_limits<float>::infinity();
// The navigation defaults as floats, the ranges from the float radius.
const double kRadius = 0.6f;
// Listed in the order the navmesh_agent_param lambda visits the fields. The products are computed
// in double and then rounded to float, because the record holds floats and the comparison is
// exact.
const double kNavDefaults[] = {kRadius, 2, 8, 3.5, static_cast<float>(12 * kRadius), static_cast<float>(30 * kRadius), 2,
                               27, 3, 0};

// Byte colours drop the fraction and wrap modulo 256: 300 gives 300 - 256 = 44, -1 gives 255,
// 255.9 gives 255, and NaN gives 0. The alpha default of 255 in color4b applies only to a nil
// field, so a = 256 wraps to 0, and color4f defaults alpha to 0. Numeric strings count as numbers,
// other values in a vec2 as 0. A double beyond the float range becomes an infinity of its sign.
const RecordCase kCases[] = {
    {"vec2", "{}", true, {0, 0}},
    {"vec2", "{x = '5'}", true, {5, 0}},
    {"vec2", "{x = true, y = 'a'}", true, {0, 0}},
    {"vec2", "{x = 0.1, y = -2}", true, {0.1f, -2}},
    {"vec2", "{x = 1e39, y = -1e39}", true, {kInf, -kInf}},
    {"vec2", "setmetatable({}, {__index = {x = 3, y = 4}})", true, {3, 4}},
    {"vec2", "setmetatable({}, {__index = function(t, k) return k == 'y' and 9 or nil end})", true, {0, 9}},
    {"vec2", "5", false, {S, S}},
    {"vec2", "nil", false, {S, S}},
    {"vec2", "<absent>", false, {S, S}},
    {"vec3", "{x = 1, z = 3}", true, {1, 0, 3}},
    {"vec4", "{w = 4}", true, {0, 0, 0, 4}},
    {"quaternion", "{x = 1, y = 2, z = 3, w = 4}", true, {1, 2, 3, 4}},
    {"size", "{width = 10}", true, {10, 0}},
    {"rect", "{x = 1, y = 2, width = 3, height = 4}", true, {1, 2, 3, 4}},
    {"tex2f", "{u = 0.5}", true, {0.5, 0}},
    {"physics_material", "{density = 1, friction = 0.5}", true, {1, 0, 0.5}},
    {"color3b", "{r = 300}", true, {44, 0, 0}},
    {"color3b", "{r = -1, g = 255.9, b = 0/0}", true, {255, 255, 0}},
    {"color4b", "{r = 1}", true, {1, 0, 0, 255}},
    {"color4b", "{a = 256}", true, {0, 0, 0, 0}},
    {"color4f", "{r = 1}", true, {1, 0, 0, 0}},
    {"blend_func", "{src = -1, dst = 2^32 + 771}", true, {4294967295.0, 771}},
    {"tex_params", "{minFilter = 9729, wrapT = -1}", true, {9729, 0, 0, 4294967295.0}},
    {"affine", "{a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 6}", true, {1, 2, 3, 4, 5, 6}},
    {"affine", "{a = 1, b = 2, c = 3, d = 4, tx = 5}", false, {1, 2, 3, 4, 5, S}},
    {"affine", "{b = 2}", false, {S, S, S, S, S, S}},
    {"affine", "{a = 'x', b = 2, c = 3, d = 4, tx = 5, ty = 6}", true, {0, 2, 3, 4, 5, 6}},
    {"mesh_vertex_attrib", "{size = 3.9, type = -1, vertexAttrib = 2, attribSizeBytes = 12}", true, {3, 4294967295.0, 2, 12}},
    {"mesh_vertex_attrib", "{}", true, {0, 0, 0, 0}},
    {"mesh_vertex_attrib", "<absent>", false, {S, S, S, S}},
    {"v3f_c4b_t2f", "{vertices = {x = 1}, colors = {r = 2}, texCoords = {v = 3}}", true, {1, 0, 0, 2, 0, 0, 255, 0, 3}},
    {"v3f_c4b_t2f", "{vertices = {x = 1}, colors = 5, texCoords = {u = 1}}", false, {1, 0, 0, S, S, S, S, S, S}},
    {"v3f_c4b_t2f", "{colors = {}, texCoords = {}}", false, {S, S, S, S, S, S, S, S, S}},
    {"navmesh_agent_param", "{}", true, std::vector<double>(std::begin(kNavDefaults), std::end(kNavDefaults))},
    {"navmesh_agent_param", "{radius = 1}", true, {1, 2, 8, 3.5, 12, 30, 2, 27, 3, 0}},
    {"navmesh_agent_param", "{radius = '2', updateFlags = 256, queryFilterType = 300}", true, {2, 2, 8, 3.5, 24, 60, 2, 0, 3, 44}},
    {"navmesh_agent_param", "{updateFlags = true, radius = {}}", true,
     std::vector<double>(std::begin(kNavDefaults), std::end(kNavDefaults))},
    {"navmesh_agent_param", "'x'", false, {S, S, S, S, S, S, S, S, S, S}},
    {"off_mesh_link", "{startPosition = {x = 1}, endPosition = {z = 2}}", true, {1, 0, 0, 0, 0, 2}},
    {"off_mesh_link", "{startPosition = {x = 1}}", false, {1, 0, 0, S, S, S}},
    {"off_mesh_link", "{endPosition = {x = 1}}", false, {S, S, S, S, S, S}},
};

using RecordReaders = LuaFixture;

// Runs each row on an empty stack and compares the result, the fields and the stack height.
TEST_F(RecordReaders, FieldsTable)
{
    for (const RecordCase& c : kCases) {
        SCOPED_TRACE(std::string(c.reader) + " of " + c.lua);
        int index = push(c.lua);
        int top = lua_gettop(L);
        std::vector<double> fields;
        // at() throws on a name that is not in the map, so a misspelt reader fails the test and is
        // not passed over.
        EXPECT_EQ(readers().at(c.reader)(L, index, &fields), c.ok);
        EXPECT_EQ(fields.size(), c.fields.size());
        // Bounded by both sizes, so a row with too few or too many values is reported by the size
        // check without reading past either vector. Values are compared exactly, which is why
        // fractions such as 0.1f are written as floats in the rows.
        for (size_t i = 0; i < fields.size() && i < c.fields.size(); ++i)
            EXPECT_EQ(fields[i], c.fields[i]) << "field " << i;
        EXPECT_EQ(lua_gettop(L), top);
        lua_settop(L, 0);
    }
}

// A readable table sits at index 1, so the null argument is the only cause of failure, and the
// point must keep its 7.
TEST_F(RecordReaders, NullStateOrRecordFails)
{
    lua_newtable(L);
    cc::Vec2 point(7, 7);
    EXPECT_FALSE(read_lua_vec2(nullptr, 1, &point));
    EXPECT_FALSE(read_lua_vec2(L, 1, nullptr));
    EXPECT_EQ(point.x, 7);
}

// Unlike the records with defaults, a matrix is refused as a whole if its length is not 16.
TEST_F(RecordReaders, Mat4IsExactlySixteenNumbers)
{
    cc::Mat4 matrix;
    for (float& m : matrix.m)
        m = 7;
    // One short, one over and not a table: the starting 7 in m[0] shows that none of these reads
    // began to write.
    EXPECT_FALSE(read_lua_mat4(L, push("{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}"), &matrix));
    EXPECT_FALSE(read_lua_mat4(L, push("{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}"), &matrix));
    EXPECT_FALSE(read_lua_mat4(L, push("'x'"), &matrix));
    EXPECT_EQ(matrix.m[0], 7);

    // The length decides, not the element types: 'x' counts as 0 and '4' as 4.
    ASSERT_TRUE(read_lua_mat4(L, push("{1, 2, 'x', '4', 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0.1}"), &matrix));
    // Lua entry i + 1 lands in m[i], so the text in third place shows as 0 at m[2].
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(matrix.m[i], i == 2 ? 0.0f : static_cast<float>(i + 1)) << i;
    EXPECT_EQ(matrix.m[15], 0.1f);
}

// Integer fields are cut or wrapped as in the scalar readers, and a number is accepted as a name.
TEST_F(RecordReaders, UniformAndVertexAttribTakeIntegersAndText)
{
    cc::Uniform uniform;
    uniform.name = "old";
    // 3.7 is cut to 3, '2' is parsed, -1 wraps to 2^32 - 1 in the unsigned type, and the number 5
    // becomes the text "5".
    ASSERT_TRUE(read_lua_uniform(L, push("{location = 3.7, size = '2', type = -1, name = 5}"), &uniform));
    EXPECT_EQ(uniform.location, 3);
    EXPECT_EQ(uniform.size, 2);
    EXPECT_EQ(uniform.type, 4294967295u);
    EXPECT_EQ(uniform.name, "5");
    // Fields of the wrong type do not fail the read. They overwrite the earlier 3 and "5" with 0
    // and empty text, so a reused record keeps no stale value in them.
    ASSERT_TRUE(read_lua_uniform(L, push("{location = true, name = {}}"), &uniform));
    EXPECT_EQ(uniform.location, 0);
    EXPECT_EQ(uniform.name, "");

    cc::VertexAttrib attrib;
    ASSERT_TRUE(read_lua_vertex_attrib(L, push("{index = 2, size = 4, type = 5126, name = 'a_position'}"), &attrib));
    EXPECT_EQ(attrib.index, 2u);
    EXPECT_EQ(attrib.size, 4);
    EXPECT_EQ(attrib.type, 5126u);
    EXPECT_EQ(attrib.name, "a_position");
}

TEST_F(RecordReaders, AnimationInfo)
{
    ccs::timeline::AnimationInfo info("old", 7, 7);
    ASSERT_TRUE(read_lua_animation_info(L, push("{name = 5, startIndex = 2.7, endIndex = '9'}"), &info));
    EXPECT_EQ(info.name, "5");
    EXPECT_EQ(info.startIndex, 2);
    EXPECT_EQ(info.endIndex, 9);
    // The doubled backslash lets Lua see \0, so the name holds a zero byte after "run" and is cut
    // there. 1e10 does not fit 32 bits and gives the smallest int, and the missing endIndex
    // replaces the earlier 9 with 0.
    ASSERT_TRUE(read_lua_animation_info(L, push("{name = 'run\\0x', startIndex = 1e10}"), &info));
    EXPECT_EQ(info.name, "run");
    EXPECT_EQ(info.startIndex, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(info.endIndex, 0);
    EXPECT_FALSE(read_lua_animation_info(L, push("nil"), &info));
}

} // namespace
