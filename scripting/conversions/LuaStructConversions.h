// Readers and writers of the engine's fixed records as Lua tables keyed like
// their fields ({x = .., y = ..}), and of matrices as arrays of 16 numbers.
//
// Table readers take an absolute stack index and fetch every key with normal
// indexing (an __index metamethod is honoured). A nil key stores the field's
// default and any other value goes through lua_tonumber, so every field is
// written. Writers push one new table filled with raw sets.
#pragma once

#include "base/Types.h"
#include "math/Math.h"
#include "records/MeshVertexAttrib.h"
#include "renderer/GLProgram.h"
#include "renderer/Texture2D.h"

struct lua_State;

bool read_lua_vec2(lua_State* L, int index, cc::Vec2* out, const char* functionName = "");
bool read_lua_vec3(lua_State* L, int index, cc::Vec3* out, const char* functionName = "");
bool read_lua_vec4(lua_State* L, int index, cc::Vec4* out, const char* functionName = "");
bool read_lua_quaternion(lua_State* L, int index, cc::Quaternion* out, const char* functionName = "");
bool read_lua_size(lua_State* L, int index, cc::Size* out, const char* functionName = "");
bool read_lua_rect(lua_State* L, int index, cc::Rect* out, const char* functionName = "");
bool read_lua_tex2f(lua_State* L, int index, cc::Tex2F* out, const char* functionName = "");
bool read_lua_color3b(lua_State* L, int index, cc::Color3B* out, const char* functionName = "");
// "a" defaults to 255.
bool read_lua_color4b(lua_State* L, int index, cc::Color4B* out, const char* functionName = "");
// "a" defaults to 0 like the others.
bool read_lua_color4f(lua_State* L, int index, cc::Color4F* out, const char* functionName = "");
bool read_lua_blend_func(lua_State* L, int index, cc::BlendFunc* out, const char* functionName = "");
bool read_lua_tex_params(lua_State* L, int index, cc::Texture2D::TexParams* out, const char* functionName = "");
// Every key is required: at the first nil key the result is false, with the
// fields before it already written.
bool read_lua_affine_transform(lua_State* L, int index, cc::AffineTransform* out, const char* functionName = "");
// Exactly 16 elements, in the matrix's storage order; anything else fails.
bool read_lua_mat4(lua_State* L, int index, cc::Mat4* out, const char* functionName = "");
bool read_lua_mesh_vertex_attrib(lua_State* L, int index, cc::MeshVertexAttrib* out, const char* functionName = "");
bool read_lua_uniform(lua_State* L, int index, cc::Uniform* out, const char* functionName = "");
bool read_lua_vertex_attrib(lua_State* L, int index, cc::VertexAttrib* out, const char* functionName = "");
// "vertices", "colors", "texCoords" must be tables; a failing part ends the
// read with false, the parts before it written.
bool read_lua_v3f_c4b_t2f(lua_State* L, int index, cc::V3F_C4B_T2F* out, const char* functionName = "");

void push_lua_vec2(lua_State* L, const cc::Vec2& value);
void push_lua_vec3(lua_State* L, const cc::Vec3& value);
void push_lua_vec4(lua_State* L, const cc::Vec4& value);
void push_lua_quaternion(lua_State* L, const cc::Quaternion& value);
void push_lua_size(lua_State* L, const cc::Size& value);
void push_lua_rect(lua_State* L, const cc::Rect& value);
void push_lua_color3b(lua_State* L, const cc::Color3B& value);
void push_lua_color4b(lua_State* L, const cc::Color4B& value);
void push_lua_color4f(lua_State* L, const cc::Color4F& value);
void push_lua_blend_func(lua_State* L, const cc::BlendFunc& value);
void push_lua_affine_transform(lua_State* L, const cc::AffineTransform& value);
void push_lua_tex_params(lua_State* L, const cc::Texture2D::TexParams& value);
void push_lua_mat4(lua_State* L, const cc::Mat4& value);
void push_lua_mesh_vertex_attrib(lua_State* L, const cc::MeshVertexAttrib& value);
void push_lua_uniform(lua_State* L, const cc::Uniform& value);
void push_lua_vertex_attrib(lua_State* L, const cc::VertexAttrib& value);
