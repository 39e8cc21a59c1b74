// The writers: one new plain table each, its exact keys set raw, values of
// the field's own type; Mat4 as its 16 elements in storage order. Every
// record with a reader reads back what its writer pushed.
#include <functional>
#include <string>
#include <vector>

#include "LuaArrayConversions.h"
#include "LuaPhysicsConversions.h"
#include "LuaRecordConversions.h"
#include "LuaStructConversions.h"
#include "lua_harness.h"

namespace {

// One row of the writer table: push runs the writer once, then the test evaluates keys and check
// against the table it left on the stack.
struct WriterCase {
    const char* name;
    std::function<void(lua_State*)> push;
    // The complete key set, sorted as text and joined by commas, so a missing or an extra key
    // fails the row. Text order puts "10" before "2", as in the mat4 row.
    const char* keys;
    // A Lua expression in which v is the pushed table.
    const char* check;
};

cc::Mat4 counting_matrix()
{
    cc::Mat4 m;
    // Storage element i holds i + 0.5, so each position has its own value: Lua index 1 must give
    // 0.5 and index 16 must give 15.5. A transposed or shifted copy would differ.
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i) + 0.5f;
    return m;
}

const std::vector<WriterCase>& cases()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<WriterCase> table = {
        {"vec2", [](lua_State* L) { push_lua_vec2(L, cc::Vec2(1, 2.5f)); }, "x,y", "v.x == 1 and v.y == 2.5"},
        {"vec3", [](lua_State* L) { push_lua_vec3(L, cc::Vec3(1, 2, 3)); }, "x,y,z", "v.z == 3"},
        {"vec4", [](lua_State* L) { push_lua_vec4(L, cc::Vec4(1, 2, 3, 4)); }, "w,x,y,z", "v.w == 4"},
        {"quaternion", [](lua_State* L) { push_lua_quaternion(L, cc::Quaternion(1, 2, 3, 4)); }, "w,x,y,z",
         "v.x == 1 and v.w == 4"},
        {"size", [](lua_State* L) { push_lua_size(L, cc::Size(3, 4)); }, "height,width", "v.width == 3 and v.height == 4"},
        {"rect", [](lua_State* L) { push_lua_rect(L, cc::Rect(1, 2, 3, 4)); }, "height,width,x,y",
         "v.x == 1 and v.y == 2 and v.width == 3 and v.height == 4"},
        {"color3b", [](lua_State* L) { push_lua_color3b(L, cc::Color3B(255, 0, 7)); }, "b,g,r", "v.r == 255 and v.b == 7"},
        {"color4b", [](lua_State* L) { push_lua_color4b(L, cc::Color4B(1, 2, 3, 255)); }, "a,b,g,r", "v.a == 255"},
        {"color4f", [](lua_State* L) { push_lua_color4f(L, cc::Color4F(0.5f, 0, 0, 1)); }, "a,b,g,r",
         "v.r == 0.5 and v.a == 1"},
        {"blend_func", [](lua_State* L) { push_lua_blend_func(L, cc::BlendFunc{4294967295u, 771}); }, "dst,src",
         "v.src == 4294967295 and v.dst == 771"},
        {"affine", [](lua_State* L) { push_lua_affine_transform(L, cc::AffineTransformMake(1, 2, 3, 4, 5, 6)); },
         "a,b,c,d,tx,ty", "v.a == 1 and v.d == 4 and v.ty == 6"},
        {"tex_params", [](lua_State* L) { push_lua_tex_params(L, cc::Texture2D::TexParams{9729, 9728, 33071, 4294967295u}); },
         "magFilter,minFilter,wrapS,wrapT", "v.minFilter == 9729 and v.wrapT == 4294967295"},
        {"physics_material", [](lua_State* L) { push_lua_physics_material(L, cc::PhysicsMaterial(1, 0.5f, 0.25f)); },
         "density,friction,restitution", "v.restitution == 0.5 and v.friction == 0.25"},
        {"mesh_vertex_attrib",
         [](lua_State* L) {
             cc::MeshVertexAttrib attrib;
             attrib.size = 3;
             // The largest unsigned 32-bit value must reach Lua as 4294967295, while the signed
             // vertexAttrib below must stay -1. Pushing both through the same integer type would
             // break one of them.
             attrib.type = 0xFFFFFFFFu;
             attrib.vertexAttrib = -1;
             attrib.attribSizeBytes = 12;
             push_lua_mesh_vertex_attrib(L, attrib);
         },
         "attribSizeBytes,size,type,vertexAttrib", "v.type == 4294967295 and v.vertexAttrib == -1"},
        {"uniform",
         [](lua_State* L) {
             cc::Uniform uniform;
             uniform.location = -1;
             // Equals the 35664 in the check. The size field is not set here, so the row tests
             // just that its key is present.
             uniform.type = 0x8B50;
             uniform.name = "u_color";
             push_lua_uniform(L, uniform);
         },
         "location,name,size,type", "v.location == -1 and v.type == 35664 and v.name == 'u_color'"},
        {"vertex_attrib",
         [](lua_State* L) {
             cc::VertexAttrib attrib;
             // An index above the int range must not turn negative on its way to Lua.
             attrib.index = 4294967295u;
             attrib.name = "a";
             push_lua_vertex_attrib(L, attrib);
         },
         "index,name,size,type", "v.index == 4294967295 and v.name == 'a'"},
        {"mat4", [](lua_State* L) { push_lua_mat4(L, counting_matrix()); },
         "1,10,11,12,13,14,15,16,2,3,4,5,6,7,8,9", "#v == 16 and v[1] == 0.5 and v[16] == 15.5"},
        {"vec2_points",
         [](lua_State* L) {
             // Three points are supplied but a count of 2 is passed, so the key set '1,2' shows
             // that the writer stops at the count and not at the end of the array.
             cc::Vec2 points[] = {{1, 2}, {3, 4}, {5, 6}};
             push_lua_vec2_points(L, points, 2);
         },
         "1,2", "v[2].x == 3 and v[2].y == 4 and keys(v[1]) == 'x,y'"},
        {"float_vector", [](lua_State* L) { push_lua_float_vector(L, {0.5f, 2}); }, "1,2", "v[1] == 0.5 and v[2] == 2"},
        {"int_vector", [](lua_State* L) { push_lua_int_vector(L, {-1, 7}); }, "1,2", "v[1] == -1"},
        {"ushort_vector", [](lua_State* L) { push_lua_ushort_vector(L, {65535}); }, "1", "v[1] == 65535"},
        {"string_vector", [](lua_State* L) { push_lua_string_vector(L, {"a", ""}); }, "1,2", "v[1] == 'a' and v[2] == ''"},
        {"vec3_vector", [](lua_State* L) { push_lua_vec3_vector(L, {cc::Vec3(1, 2, 3)}); }, "1", "v[1].z == 3"},
        {"string_map", [](lua_State* L) { push_lua_string_map(L, {{"a", "b"}, {"1", "c"}}); }, "1,a",
         "v.a == 'b' and v['1'] == 'c' and v[1] == nil"},
        {"empty vector", [](lua_State* L) { push_lua_float_vector(L, {}); }, "", "next(v) == nil"},
        {"animation_info",
         [](lua_State* L) { push_lua_animation_info(L, ccs::timeline::AnimationInfo("run", 2, 9)); },
         "endIndex,name,startIndex", "v.name == 'run' and v.startIndex == 2 and v.endIndex == 9"},
        {"navmesh_agent_param", [](lua_State* L) { push_lua_navmesh_agent_param(L, cc::NavMeshAgentParam()); },
         "collisionQueryRange,height,maxAcceleration,maxSpeed,obstacleAvoidanceType,pathOptimizationRange,"
         "queryFilterType,radius,separationWeight,updateFlags",
         "v.updateFlags == 27 and v.maxSpeed == 3.5 and set_in_order(v, 'radius,height,maxAcceleration,maxSpeed,"
         "collisionQueryRange,pathOptimizationRange,separationWeight,updateFlags,obstacleAvoidanceType,queryFilterType')"},
        {"off_mesh_link",
         [](lua_State* L) {
             // The start position keeps its default, so the check looks at its shape (keys x, y,
             // z) and not at its numbers.
             cc::OffMeshLinkData link;
             link.endPosition = cc::Vec3(1, 2, 3);
             push_lua_off_mesh_link_data(L, link);
         },
         "endPosition,startPosition", "v.endPosition.z == 3 and keys(v.startPosition) == 'x,y,z'"},
        {"contact_data",
         [](lua_State* L) {
             cc::PhysicsContactData data;
             data.count = 2;
             // C++ index 1 is the second contact point and must arrive as v.points[2]. The first
             // point is left alone, as the check does not look at it.
             data.points[1] = cc::Vec2(3, 4);
             data.normal = cc::Vec2(0, 1);
             push_lua_physics_contact_data(L, &data);
         },
         "POINT_MAX,normal,points", "v.POINT_MAX == 4 and #v.points == 2 and v.points[2].y == 4 and v.normal.y == 1"},
        {"contact_data beyond its capacity",
         [](lua_State* L) {
             cc::PhysicsContactData data;
             // The count lies far beyond the capacity of 4 that the writer reports as POINT_MAX.
             // It must be cut to 4, or the writer would read past the end of the points array.
             data.count = 1000;
             push_lua_physics_contact_data(L, &data);
         },
         "POINT_MAX,normal,points", "#v.points == 4"},
    };
    return table;
}

using Writers = LuaFixture;

TEST_F(Writers, ExactLuaFormTable)
{
    for (const WriterCase& c : cases()) {
        SCOPED_TRACE(c.name);
        c.push(L);
        // Each writer must leave exactly one value. A helper value forgotten on the stack would
        // show up here before the contents are looked at.
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_EQ(lua_type(L, 1), LUA_TTABLE);
        // The keys are compared as a whole set, and a metatable is ruled out because the result
        // has to be a plain table.
        EXPECT_TRUE(holds(std::string("getmetatable(v) == nil and keys(v) == '") + c.keys + "'"));
        EXPECT_TRUE(holds(c.check));
        // Clears the stack so that the next row's table lands at index 1 again.
        lua_settop(L, 0);
    }
}

TEST_F(Writers, NullInputsPushNothing)
{
    // A null state must be noticed before any Lua call is made with it.
    push_lua_vec2(nullptr, cc::Vec2());
    // Null data pushes no value at all, not even nil, so the stack stays at 0.
    push_lua_physics_contact_data(L, nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
    cc::PhysicsContactData data;
    // A negative count is treated as zero: the record is still pushed, with an empty points table.
    data.count = -3;
    push_lua_physics_contact_data(L, &data);
    EXPECT_TRUE(holds("#v.points == 0"));
}

// A record pushed by its writer and read back by its reader: false when the
// read fails or the result differs from what was pushed.
using RoundTrip = std::function<bool(lua_State*)>;

// Builds the check for one record. Record is deduced from the value and from both function
// pointers, so a writer and a reader of different types do not compile together. The caller
// supplies same, which decides when two records are equal.
template <class Record, class Same>
RoundTrip round_trip(Record value, void (*push)(lua_State*, const Record&),
                     bool (*read)(lua_State*, int, Record*, const char*), Same same)
{
    // Captures by copy, because the returned function runs later, when the parameters of
    // round_trip are gone.
    return [=](lua_State* L) {
        push(L, value);
        // Starts from a value-initialised record, so a field the reader skips keeps its default
        // and differs from a pushed value that is not that default.
        Record back{};
        const bool ok = read(L, lua_gettop(L), &back, "test");
        // Removes the writer's table whether or not the read succeeded. Anything else left by the
        // writer or the reader remains and fails the caller's check for an empty stack.
        lua_pop(L, 1);
        return ok && same(value, back);
    };
}

// For records that have their own ==. It passes that comparison to the overload above; records
// without a usable == call that one directly with a field-by-field lambda.
template <class Record>
RoundTrip round_trip(Record value, void (*push)(lua_State*, const Record&),
                     bool (*read)(lua_State*, int, Record*, const char*))
{
    return round_trip(value, push, read, [](const Record& a, const Record& b) { return a == b; });
}

TEST_F(Writers, EveryRecordReadsBackWhatItsWriterPushed)
{
    // These three records are filled in field by field, with values picked at the edges: the
    // largest unsigned number for type and index, and negative numbers for the signed fields.
    cc::MeshVertexAttrib mesh;
    mesh.size = 3;
    mesh.type = 0xFFFFFFFFu;
    mesh.vertexAttrib = -1;
    mesh.attribSizeBytes = 12;
    cc::Uniform uniform;
    // A negative location has to survive the trip as a signed number.
    uniform.location = -5;
    uniform.size = 4;
    uniform.type = 0x8B50;
    uniform.name = "u_color";
    cc::VertexAttrib attrib;
    attrib.index = 4294967295u;
    attrib.size = 2;
    attrib.type = 5126;
    attrib.name = "a_position";

    // Each row holds a ready-made check, so records of different types fit in one array and the
    // loop below needs to know none of them.
    const std::pair<const char*, RoundTrip> cases[] = {
        {"vec2", round_trip(cc::Vec2(1.5f, -2), push_lua_vec2, read_lua_vec2)},
        {"vec3", round_trip(cc::Vec3(1, 2.25f, -3), push_lua_vec3, read_lua_vec3)},
        {"vec4", round_trip(cc::Vec4(1, 2, 3, 4.5f), push_lua_vec4, read_lua_vec4)},
        {"quaternion", round_trip(cc::Quaternion(0.5f, 2, 3, 4), push_lua_quaternion, read_lua_quaternion)},
        {"size", round_trip(cc::Size(3, 4.75f), push_lua_size, read_lua_size)},
        {"rect", round_trip(cc::Rect(-1, 2, 3.5f, 4), push_lua_rect, read_lua_rect)},
        {"color3b", round_trip(cc::Color3B(255, 0, 7), push_lua_color3b, read_lua_color3b)},
        // an alpha of 0 must not come back as the reader's default of 255
        {"color4b", round_trip(cc::Color4B(1, 2, 3, 0), push_lua_color4b, read_lua_color4b)},
        {"color4f", round_trip(cc::Color4F(0.5f, 0.25f, 1, 0.125f), push_lua_color4f, read_lua_color4f)},
        {"blend_func", round_trip(cc::BlendFunc{4294967295u, 771}, push_lua_blend_func, read_lua_blend_func)},
        {"tex_params", round_trip(cc::Texture2D::TexParams{9729, 9728, 33071, 4294967295u}, push_lua_tex_params,
                                  read_lua_tex_params, [](const auto& a, const auto& b) {
                                      // Compares all four fields, so two wrap modes or two filters
                                      // swapped by the writer or the reader would be noticed,
                                      // since the pushed values all differ.
                                      return a.minFilter == b.minFilter && a.magFilter == b.magFilter &&
                                             a.wrapS == b.wrapS && a.wrapT == b.wrapT;
                                  })},
        {"affine", round_trip(cc::AffineTransformMake(1, -2, 3.5f, 4, 5, 6), push_lua_affine_transform,
                              read_lua_affine_transform, [](const auto& a, const auto& b) {
                                  // Exact comparison of floats is fine here: a float widened to
                                  // Lua's double and narrowed back keeps its value.
                                  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx &&
                                         a.ty == b.ty;
                              })},
        {"mesh_vertex_attrib",
         round_trip(mesh, push_lua_mesh_vertex_attrib, read_lua_mesh_vertex_attrib, [](const auto& a, const auto& b) {
             return a.size == b.size && a.type == b.type && a.vertexAttrib == b.vertexAttrib &&
                    a.attribSizeBytes == b.attribSizeBytes;
         })},
        {"uniform", round_trip(uniform, push_lua_uniform, read_lua_uniform, [](const auto& a, const auto& b) {
             return a.location == b.location && a.size == b.size && a.type == b.type && a.name == b.name;
         })},
        {"vertex_attrib", round_trip(attrib, push_lua_vertex_attrib, read_lua_vertex_attrib,
                                     [](const auto& a, const auto& b) {
                                         return a.index == b.index && a.size == b.size && a.type == b.type &&
                                                a.name == b.name;
                                     })},
        {"physics_material",
         round_trip(cc::PhysicsMaterial(1, 0.5f, 0.25f), push_lua_physics_material, read_lua_physics_material,
                    [](const auto& a, const auto& b) {
                        return a.density == b.density && a.restitution == b.restitution && a.friction == b.friction;
                    })},
        {"animation_info",
         round_trip(ccs::timeline::AnimationInfo("run", -2, 9), push_lua_animation_info, read_lua_animation_info,
                    [](const auto& a, const auto& b) {
                        // The negative start index checks that the reader accepts numbers below
                        // zero.
                        return a.name == b.name && a.startIndex == b.startIndex && a.endIndex == b.endIndex;
                    })},
    };
    for (const auto& [name, trip] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(trip(L));
        // The trip popped the writer's table, so a level other than 0 means that the writer or the
        // reader left something behind.
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

} // namespace
