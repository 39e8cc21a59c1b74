#include "LuaStructConversions.h"

#include <lua.hpp>
#include <tolua++.h>

#include "LuaNumberRules.h"
#include "LuaTableFields.h"

using namespace conversions;

namespace {

bool is_table(lua_State* L, int index)
{
    tolua_Error error;
    return tolua_istable(L, index, 0, &error) != 0;
}

float float_field(lua_State* L, int table, const char* key)
{
    return lua_number_to_float(number_field(L, table, key, 0));
}

uint8_t byte_field(lua_State* L, int table, const char* key, uint8_t fallback = 0)
{
    return lua_number_to_byte(number_field(L, table, key, fallback));
}

uint32_t wrap32_field(lua_State* L, int table, const char* key)
{
    return lua_number_wrap32(number_field(L, table, key, 0));
}

// The integer of a number value, else 0 (uniform and attribute records).
int64_t integer_field_or_zero(lua_State* L, int table, const char* key)
{
    push_field(L, table, key);
    int64_t value = lua_isnumber(L, -1) ? lua_number_to_int64(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return value;
}

std::string text_field_or_empty(lua_State* L, int table, const char* key)
{
    push_field(L, table, key);
    std::string text;
    if (lua_isstring(L, -1)) {
        size_t length = 0;
        const char* chars = lua_tolstring(L, -1, &length);
        text.assign(chars, length);
    }
    lua_pop(L, 1);
    return text;
}

// Reads the table under `key` with `reader`; false when it is no table or the
// reader fails. The value is popped either way.
template <class Value, class Reader>
bool sub_table(lua_State* L, int table, const char* key, Value* out, Reader reader)
{
    push_field(L, table, key);
    bool ok = lua_istable(L, -1) && reader(L, lua_gettop(L), out, "");
    lua_pop(L, 1);
    return ok;
}

} // namespace

bool read_lua_vec2(lua_State* L, int index, cc::Vec2* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->x = float_field(L, index, "x");
    out->y = float_field(L, index, "y");
    return true;
}

bool read_lua_vec3(lua_State* L, int index, cc::Vec3* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->x = float_field(L, index, "x");
    out->y = float_field(L, index, "y");
    out->z = float_field(L, index, "z");
    return true;
}

bool read_lua_vec4(lua_State* L, int index, cc::Vec4* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->x = float_field(L, index, "x");
    out->y = float_field(L, index, "y");
    out->z = float_field(L, index, "z");
    out->w = float_field(L, index, "w");
    return true;
}

bool read_lua_quaternion(lua_State* L, int index, cc::Quaternion* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->x = float_field(L, index, "x");
    out->y = float_field(L, index, "y");
    out->z = float_field(L, index, "z");
    out->w = float_field(L, index, "w");
    return true;
}

bool read_lua_size(lua_State* L, int index, cc::Size* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->width = float_field(L, index, "width");
    out->height = float_field(L, index, "height");
    return true;
}

bool read_lua_rect(lua_State* L, int index, cc::Rect* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->origin.x = float_field(L, index, "x");
    out->origin.y = float_field(L, index, "y");
    out->size.width = float_field(L, index, "width");
    out->size.height = float_field(L, index, "height");
    return true;
}

bool read_lua_tex2f(lua_State* L, int index, cc::Tex2F* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->u = float_field(L, index, "u");
    out->v = float_field(L, index, "v");
    return true;
}

bool read_lua_color3b(lua_State* L, int index, cc::Color3B* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->r = byte_field(L, index, "r");
    out->g = byte_field(L, index, "g");
    out->b = byte_field(L, index, "b");
    return true;
}

bool read_lua_color4b(lua_State* L, int index, cc::Color4B* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->r = byte_field(L, index, "r");
    out->g = byte_field(L, index, "g");
    out->b = byte_field(L, index, "b");
    out->a = byte_field(L, index, "a", 255);
    return true;
}

bool read_lua_color4f(lua_State* L, int index, cc::Color4F* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->r = float_field(L, index, "r");
    out->g = float_field(L, index, "g");
    out->b = float_field(L, index, "b");
    out->a = float_field(L, index, "a");
    return true;
}

bool read_lua_blend_func(lua_State* L, int index, cc::BlendFunc* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->src = wrap32_field(L, index, "src");
    out->dst = wrap32_field(L, index, "dst");
    return true;
}

bool read_lua_tex_params(lua_State* L, int index, cc::Texture2D::TexParams* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->minFilter = wrap32_field(L, index, "minFilter");
    out->magFilter = wrap32_field(L, index, "magFilter");
    out->wrapS = wrap32_field(L, index, "wrapS");
    out->wrapT = wrap32_field(L, index, "wrapT");
    return true;
}

bool read_lua_affine_transform(lua_State* L, int index, cc::AffineTransform* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    struct Field {
        const char* key;
        float cc::AffineTransform::*member;
    };
    static const Field fields[] = {
        {"a", &cc::AffineTransform::a},   {"b", &cc::AffineTransform::b},   {"c", &cc::AffineTransform::c},
        {"d", &cc::AffineTransform::d},   {"tx", &cc::AffineTransform::tx}, {"ty", &cc::AffineTransform::ty},
    };
    for (const Field& field : fields) {
        push_field(L, index, field.key);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        out->*field.member = lua_number_to_float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool read_lua_mat4(lua_State* L, int index, cc::Mat4* out, const char*)
{
    if (!L || !out || !is_table(L, index) || lua_objlen(L, index) != 16)
        return false;
    for (int i = 1; i <= 16; ++i) {
        push_element(L, index, i);
        out->m[i - 1] = lua_isnumber(L, -1) ? lua_number_to_float(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

bool read_lua_mesh_vertex_attrib(lua_State* L, int index, cc::MeshVertexAttrib* out, const char*)
{
    if (!L || !out || lua_gettop(L) < index || !is_table(L, index))
        return false;
    out->size = lua_number_to_int(number_field(L, index, "size", 0));
    out->type = wrap32_field(L, index, "type");
    out->vertexAttrib = static_cast<int>(wrap32_field(L, index, "vertexAttrib"));
    out->attribSizeBytes = static_cast<int>(wrap32_field(L, index, "attribSizeBytes"));
    return true;
}

bool read_lua_uniform(lua_State* L, int index, cc::Uniform* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->location = static_cast<int>(integer_field_or_zero(L, index, "location"));
    out->size = static_cast<int>(integer_field_or_zero(L, index, "size"));
    out->type = static_cast<unsigned int>(integer_field_or_zero(L, index, "type"));
    out->name = text_field_or_empty(L, index, "name");
    return true;
}

bool read_lua_vertex_attrib(lua_State* L, int index, cc::VertexAttrib* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    out->index = static_cast<unsigned int>(integer_field_or_zero(L, index, "index"));
    out->size = static_cast<int>(integer_field_or_zero(L, index, "size"));
    out->type = static_cast<unsigned int>(integer_field_or_zero(L, index, "type"));
    out->name = text_field_or_empty(L, index, "name");
    return true;
}

bool read_lua_v3f_c4b_t2f(lua_State* L, int index, cc::V3F_C4B_T2F* out, const char*)
{
    if (!L || !out || !is_table(L, index))
        return false;
    return sub_table(L, index, "vertices", &out->vertices, read_lua_vec3) &&
           sub_table(L, index, "colors", &out->colors, read_lua_color4b) &&
           sub_table(L, index, "texCoords", &out->texCoords, read_lua_tex2f);
}

void push_lua_vec2(lua_State* L, const cc::Vec2& value)
{
    if (L)
        push_number_record(L, {{"x", value.x}, {"y", value.y}});
}

void push_lua_vec3(lua_State* L, const cc::Vec3& value)
{
    if (L)
        push_number_record(L, {{"x", value.x}, {"y", value.y}, {"z", value.z}});
}

void push_lua_vec4(lua_State* L, const cc::Vec4& value)
{
    if (L)
        push_number_record(L, {{"x", value.x}, {"y", value.y}, {"z", value.z}, {"w", value.w}});
}

void push_lua_quaternion(lua_State* L, const cc::Quaternion& value)
{
    if (L)
        push_number_record(L, {{"x", value.x}, {"y", value.y}, {"z", value.z}, {"w", value.w}});
}

void push_lua_size(lua_State* L, const cc::Size& value)
{
    if (L)
        push_number_record(L, {{"width", value.width}, {"height", value.height}});
}

void push_lua_rect(lua_State* L, const cc::Rect& value)
{
    if (L)
        push_number_record(L, {{"x", value.origin.x},
                               {"y", value.origin.y},
                               {"width", value.size.width},
                               {"height", value.size.height}});
}

void push_lua_color3b(lua_State* L, const cc::Color3B& value)
{
    if (L)
        push_number_record(L, {{"r", value.r}, {"g", value.g}, {"b", value.b}});
}

void push_lua_color4b(lua_State* L, const cc::Color4B& value)
{
    if (L)
        push_number_record(L, {{"r", value.r}, {"g", value.g}, {"b", value.b}, {"a", value.a}});
}

void push_lua_color4f(lua_State* L, const cc::Color4F& value)
{
    if (L)
        push_number_record(L, {{"r", value.r}, {"g", value.g}, {"b", value.b}, {"a", value.a}});
}

void push_lua_blend_func(lua_State* L, const cc::BlendFunc& value)
{
    if (L)
        push_number_record(L, {{"src", value.src}, {"dst", value.dst}});
}

void push_lua_affine_transform(lua_State* L, const cc::AffineTransform& value)
{
    if (L)
        push_number_record(L, {{"a", value.a},
                               {"b", value.b},
                               {"c", value.c},
                               {"d", value.d},
                               {"tx", value.tx},
                               {"ty", value.ty}});
}

void push_lua_tex_params(lua_State* L, const cc::Texture2D::TexParams& value)
{
    if (L)
        push_number_record(L, {{"minFilter", value.minFilter},
                               {"magFilter", value.magFilter},
                               {"wrapS", value.wrapS},
                               {"wrapT", value.wrapT}});
}

void push_lua_mat4(lua_State* L, const cc::Mat4& value)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushinteger(L, i + 1);
        lua_pushnumber(L, value.m[i]);
        lua_rawset(L, -3);
    }
}

void push_lua_mesh_vertex_attrib(lua_State* L, const cc::MeshVertexAttrib& value)
{
    if (L)
        push_number_record(L, {{"size", value.size},
                               {"type", value.type},
                               {"vertexAttrib", value.vertexAttrib},
                               {"attribSizeBytes", value.attribSizeBytes}});
}

void push_lua_uniform(lua_State* L, const cc::Uniform& value)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    set_number(L, "location", value.location);
    set_number(L, "size", value.size);
    set_number(L, "type", value.type);
    set_string(L, "name", value.name.c_str());
}

void push_lua_vertex_attrib(lua_State* L, const cc::VertexAttrib& value)
{
    if (!L)
        return;
    lua_createtable(L, 0, 0);
    set_number(L, "index", value.index);
    set_number(L, "size", value.size);
    set_number(L, "type", value.type);
    set_string(L, "name", value.name.c_str());
}
