/*
 * Converts fixed engine records to and from Lua tables. Most functions are a single call that
 * joins a record with its field list; the list sets the key names, number rules, defaults and
 * write order, so for a record with both directions one edit changes the two together. Matrices
 * are handled by loops over 16 array elements. The combined vertex reader takes its three parts
 * from nested tables and reuses the plain readers for them.
 */
#include "LuaStructConversions.h"

#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"
#include "LuaTableFields.h"

using namespace conversions;

namespace {

// The field lists of the records, in the order their keys are written.
const auto kVec2 = fields(field<AsFloat, &cc::Vec2::x>("x"), field<AsFloat, &cc::Vec2::y>("y"));
const auto kVec3 = fields(field<AsFloat, &cc::Vec3::x>("x"), field<AsFloat, &cc::Vec3::y>("y"),
                          field<AsFloat, &cc::Vec3::z>("z"));
const auto kVec4 = fields(field<AsFloat, &cc::Vec4::x>("x"), field<AsFloat, &cc::Vec4::y>("y"),
                          field<AsFloat, &cc::Vec4::z>("z"), field<AsFloat, &cc::Vec4::w>("w"));
const auto kQuaternion = fields(field<AsFloat, &cc::Quaternion::x>("x"), field<AsFloat, &cc::Quaternion::y>("y"),
                                field<AsFloat, &cc::Quaternion::z>("z"), field<AsFloat, &cc::Quaternion::w>("w"));
const auto kSize = fields(field<AsFloat, &cc::Size::width>("width"), field<AsFloat, &cc::Size::height>("height"));
// Each path has two steps: "x" lands in origin.x and "width" in size.width, so the Lua table is
// flat while the record is nested.
const auto kRect = fields(field<AsFloat, &cc::Rect::origin, &cc::Vec2::x>("x"),
                          field<AsFloat, &cc::Rect::origin, &cc::Vec2::y>("y"),
                          field<AsFloat, &cc::Rect::size, &cc::Size::width>("width"),
                          field<AsFloat, &cc::Rect::size, &cc::Size::height>("height"));
const auto kTex2F = fields(field<AsFloat, &cc::Tex2F::u>("u"), field<AsFloat, &cc::Tex2F::v>("v"));
// Components pass through the byte rule when read and are written back as plain numbers.
const auto kColor3B = fields(field<AsByte, &cc::Color3B::r>("r"), field<AsByte, &cc::Color3B::g>("g"),
                             field<AsByte, &cc::Color3B::b>("b"));
// "a" defaults to 255.
const auto kColor4B = fields(field<AsByte, &cc::Color4B::r>("r"), field<AsByte, &cc::Color4B::g>("g"),
                             field<AsByte, &cc::Color4B::b>("b"), field<AsByte, &cc::Color4B::a>("a", 255));
// Without a fallback of its own, "a" becomes 0 when missing: {r = 1, g = 1, b = 1} reads with a =
// 0, unlike a Color4B.
const auto kColor4F = fields(field<AsFloat, &cc::Color4F::r>("r"), field<AsFloat, &cc::Color4F::g>("g"),
                             field<AsFloat, &cc::Color4F::b>("b"), field<AsFloat, &cc::Color4F::a>("a"));
const auto kBlendFunc = fields(field<AsWrap32, &cc::BlendFunc::src>("src"), field<AsWrap32, &cc::BlendFunc::dst>("dst"));
const auto kTexParams = fields(field<AsWrap32, &cc::Texture2D::TexParams::minFilter>("minFilter"),
                               field<AsWrap32, &cc::Texture2D::TexParams::magFilter>("magFilter"),
                               field<AsWrap32, &cc::Texture2D::TexParams::wrapS>("wrapS"),
                               field<AsWrap32, &cc::Texture2D::TexParams::wrapT>("wrapT"));
// The only list here with a rule that can fail. {a = 1, b = 0, c = 0, d = 1, tx = 5} stores five
// fields and then fails on the missing "ty". A key that is present but holds no number still reads
// as 0.
const auto kAffineTransform = fields(
    field<AsRequiredFloat, &cc::AffineTransform::a>("a"), field<AsRequiredFloat, &cc::AffineTransform::b>("b"),
    field<AsRequiredFloat, &cc::AffineTransform::c>("c"), field<AsRequiredFloat, &cc::AffineTransform::d>("d"),
    field<AsRequiredFloat, &cc::AffineTransform::tx>("tx"), field<AsRequiredFloat, &cc::AffineTransform::ty>("ty"));
// The converted number is cast to the member's own type; "size" takes the signed integer rule, the
// other three the 32-bit wrap.
const auto kMeshVertexAttrib = fields(field<AsInt, &cc::MeshVertexAttrib::size>("size"),
                                      field<AsWrap32, &cc::MeshVertexAttrib::type>("type"),
                                      field<AsWrap32, &cc::MeshVertexAttrib::vertexAttrib>("vertexAttrib"),
                                      field<AsWrap32, &cc::MeshVertexAttrib::attribSizeBytes>("attribSizeBytes"));
// Integers of number values, else 0; the name whole.
const auto kUniform = fields(field<AsInt64, &cc::Uniform::location>("location"),
                             field<AsInt64, &cc::Uniform::size>("size"), field<AsInt64, &cc::Uniform::type>("type"),
                             field<AsText, &cc::Uniform::name>("name"));
// Numbers count as text for the name, so name = 7 reads as "7"; a missing name clears the member.
const auto kVertexAttrib = fields(field<AsInt64, &cc::VertexAttrib::index>("index"),
                                  field<AsInt64, &cc::VertexAttrib::size>("size"),
                                  field<AsInt64, &cc::VertexAttrib::type>("type"),
                                  field<AsText, &cc::VertexAttrib::name>("name"));

// Reads the table under `key` with `reader`; false when it is no table or the
// reader fails. The value is popped either way.
template <class Value, class Reader>
bool sub_table(lua_State* L, int table, const char* key, Value* out, Reader reader)
{
    push_field(L, table, key);
    // The table test comes first, so the reader runs only on a table. It receives an absolute
    // index because it pushes keys itself, after which -1 would no longer mean this value.
    bool ok = lua_istable(L, -1) && reader(L, lua_gettop(L), out, "");
    lua_pop(L, 1);
    return ok;
}

} // namespace

// Missing keys do not make the read fail: {x = 3} gives (3, 0) and an empty table (0, 0). As in
// the other list readers without required keys, false means a null argument or a value that is no
// table.
bool read_lua_vec2(lua_State* L, int index, cc::Vec2* out, const char*)
{
    return read_record(L, index, out, kVec2);
}

bool read_lua_vec3(lua_State* L, int index, cc::Vec3* out, const char*)
{
    return read_record(L, index, out, kVec3);
}

bool read_lua_vec4(lua_State* L, int index, cc::Vec4* out, const char*)
{
    return read_record(L, index, out, kVec4);
}

// A table without "w" gets w = 0, so an empty table does not read as the identity rotation.
bool read_lua_quaternion(lua_State* L, int index, cc::Quaternion* out, const char*)
{
    return read_record(L, index, out, kQuaternion);
}

bool read_lua_size(lua_State* L, int index, cc::Size* out, const char*)
{
    return read_record(L, index, out, kSize);
}

bool read_lua_rect(lua_State* L, int index, cc::Rect* out, const char*)
{
    return read_record(L, index, out, kRect);
}

bool read_lua_tex2f(lua_State* L, int index, cc::Tex2F* out, const char*)
{
    return read_record(L, index, out, kTex2F);
}

bool read_lua_color3b(lua_State* L, int index, cc::Color3B* out, const char*)
{
    return read_record(L, index, out, kColor3B);
}

// {r = 255} reads as r 255, g 0, b 0 and a 255, an opaque colour.
bool read_lua_color4b(lua_State* L, int index, cc::Color4B* out, const char*)
{
    return read_record(L, index, out, kColor4B);
}

bool read_lua_color4f(lua_State* L, int index, cc::Color4F* out, const char*)
{
    return read_record(L, index, out, kColor4F);
}

bool read_lua_blend_func(lua_State* L, int index, cc::BlendFunc* out, const char*)
{
    return read_record(L, index, out, kBlendFunc);
}

bool read_lua_tex_params(lua_State* L, int index, cc::Texture2D::TexParams* out, const char*)
{
    return read_record(L, index, out, kTexParams);
}

// This read can stop halfway, so after false the record may mix new and old values.
bool read_lua_affine_transform(lua_State* L, int index, cc::AffineTransform* out, const char*)
{
    return read_record(L, index, out, kAffineTransform);
}

bool read_lua_mat4(lua_State* L, int index, cc::Mat4* out, const char*)
{
    // lua_objlen measures the raw length and ignores metamethods. A proxy table that serves its
    // elements through __index alone has length 0 and is refused, although the loop below would
    // honour __index.
    if (!L || !out || !is_table(L, index) || lua_objlen(L, index) != 16)
        return false;
    for (int i = 1; i <= 16; ++i) {
        push_element(L, index, i);
        // Lua element 1 goes to m[0] and element 16 to m[15]. An element that is no number becomes
        // 0 and does not fail the read.
        out->m[i - 1] = lua_isnumber(L, -1) ? lua_number_to_float(lua_tonumber(L, -1)) : 0.0f;
        // Popping in each round keeps the stack level; otherwise 16 values would pile up.
        lua_pop(L, 1);
    }
    return true;
}

bool read_lua_mesh_vertex_attrib(lua_State* L, int index, cc::MeshVertexAttrib* out, const char*)
{
    // The state is tested first because lua_gettop needs one. A negative index passes this
    // comparison, but the field reads still need an absolute one, since each pushed key moves
    // relative positions.
    return L && lua_gettop(L) >= index && read_record(L, index, out, kMeshVertexAttrib);
}

bool read_lua_uniform(lua_State* L, int index, cc::Uniform* out, const char*)
{
    return read_record(L, index, out, kUniform);
}

bool read_lua_vertex_attrib(lua_State* L, int index, cc::VertexAttrib* out, const char*)
{
    return read_record(L, index, out, kVertexAttrib);
}

bool read_lua_v3f_c4b_t2f(lua_State* L, int index, cc::V3F_C4B_T2F* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    // The && chain reads the parts in this order: with "vertices" present and "colors" missing,
    // the vertices are already replaced when false is returned. Keys inside a part stay optional,
    // so vertices = {} passes and stores zeros.
    return sub_table(L, index, "vertices", &out->vertices, read_lua_vec3) &&
           sub_table(L, index, "colors", &out->colors, read_lua_color4b) &&
           sub_table(L, index, "texCoords", &out->texCoords, read_lua_tex2f);
}

// Leaves one new table on top of the stack, so a caller can use it as the value between
// lua_pushstring and lua_rawset. With a null state nothing is pushed, as in the writers below.
void push_lua_vec2(lua_State* L, const cc::Vec2& value) { push_record(L, value, kVec2); }

void push_lua_vec3(lua_State* L, const cc::Vec3& value) { push_record(L, value, kVec3); }

void push_lua_vec4(lua_State* L, const cc::Vec4& value) { push_record(L, value, kVec4); }

void push_lua_quaternion(lua_State* L, const cc::Quaternion& value) { push_record(L, value, kQuaternion); }

void push_lua_size(lua_State* L, const cc::Size& value) { push_record(L, value, kSize); }

void push_lua_rect(lua_State* L, const cc::Rect& value) { push_record(L, value, kRect); }

void push_lua_color3b(lua_State* L, const cc::Color3B& value) { push_record(L, value, kColor3B); }

// The fallback of 255 plays no part in writing: the stored alpha is written as it is, 0 included.
void push_lua_color4b(lua_State* L, const cc::Color4B& value) { push_record(L, value, kColor4B); }

void push_lua_color4f(lua_State* L, const cc::Color4F& value) { push_record(L, value, kColor4F); }

void push_lua_blend_func(lua_State* L, const cc::BlendFunc& value) { push_record(L, value, kBlendFunc); }

// Writes all six keys, so the table meets the demand of read_lua_affine_transform that none is
// nil.
void push_lua_affine_transform(lua_State* L, const cc::AffineTransform& value) { push_record(L, value, kAffineTransform); }

void push_lua_tex_params(lua_State* L, const cc::Texture2D::TexParams& value) { push_record(L, value, kTexParams); }

void push_lua_mat4(lua_State* L, const cc::Mat4& value)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    for (int i = 0; i < 16; ++i) {
        // Lua arrays start at 1, so m[0] goes to key 1 and m[15] to key 16. That gives the length
        // of 16 that read_lua_mat4 insists on.
        lua_pushinteger(L, i + 1);
        lua_pushnumber(L, value.m[i]);
        // The table lies below key and value, hence -3; lua_rawset pops both and leaves the table
        // on top for the next round.
        lua_rawset(L, -3);
    }
}

void push_lua_mesh_vertex_attrib(lua_State* L, const cc::MeshVertexAttrib& value)
{
    push_record(L, value, kMeshVertexAttrib);
}

// The name is passed on as a C string, so one with a zero byte after "ab" arrives in Lua as "ab",
// though the reader would have kept it whole.
void push_lua_uniform(lua_State* L, const cc::Uniform& value) { push_record(L, value, kUniform); }

void push_lua_vertex_attrib(lua_State* L, const cc::VertexAttrib& value) { push_record(L, value, kVertexAttrib); }
