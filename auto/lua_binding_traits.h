// Type traits and call templates of the generated bindings.
//
// One trait per engine type says how it crosses between Lua and C++:
//   type                     the local the argument is read into
//   read(L, index, out)      type test and read in one step; false leaves
//                            the signature untaken
//   pass(local)              the value handed to the engine
//   push(L, value)           the result as one Lua value (where it has one)
// The generator names the traits of a signature; the call templates below
// read the arguments in parameter order, call the engine through a lambda
// and push the result with the result's trait.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "lua_binding_support.h"

namespace bindings {
namespace traits {

// The number at `index`: one lua_tonumber; the type test only runs for 0.
inline bool number_at(lua_State* L, int index, lua_Number& out)
{
    out = lua_tonumber(L, index);
    return out != 0 || lua_isnumber(L, index);
}

// A number turned into T by one of the number rules.
template <class T, class Rule, Rule rule>
struct Numeric {
    using type = T;
    static bool read(lua_State* L, int index, T& out)
    {
        lua_Number number;
        if (!number_at(L, index, number))
            return false;
        out = static_cast<T>(rule(number));
        return true;
    }
    static T pass(T value) { return value; }
    static void push(lua_State* L, T value) { push_number(L, value); }
};

// int, short, signed char and enumerations: truncated toward zero (32 bits).
template <class T>
using Int = Numeric<T, decltype(&lua_number_to_int), &lua_number_to_int>;
// unsigned int and the like: the low 32 bits of the truncated number.
template <class T>
using UInt32 = Numeric<T, decltype(&lua_number_wrap32), &lua_number_wrap32>;
// unsigned short: the low 16 bits.
template <class T>
using UInt16 = Numeric<T, decltype(&lua_number_wrap16), &lua_number_wrap16>;
// unsigned char: the low 8 bits of the 32-bit truncation.
template <class T>
using Byte = Numeric<T, decltype(&lua_number_to_byte), &lua_number_to_byte>;

// An enumeration whose values outside [lowest, highest] are undefined for
// its type (no fixed underlying type): a finite number truncated toward zero
// inside the range; any other number leaves the signature untaken.
template <class T, long long lowest, long long highest>
struct Enum {
    using type = T;
    static bool read(lua_State* L, int index, T& out)
    {
        lua_Number number;
        if (!number_at(L, index, number) || !(number > lowest - 1 && number < highest + 1))
            return false;
        out = static_cast<T>(static_cast<long long>(number));
        return true;
    }
    static T pass(T value) { return value; }
    static void push(lua_State* L, T value) { push_number(L, static_cast<long long>(value)); }
};

// float and double: the double itself, a float rounded to the nearest.
template <class T>
struct Number {
    using type = T;
    static bool read(lua_State* L, int index, T& out)
    {
        lua_Number number;
        if (!number_at(L, index, number))
            return false;
        if constexpr (std::is_same_v<T, float>)
            out = lua_number_to_float(number);
        else
            out = static_cast<T>(number);
        return true;
    }
    static T pass(T value) { return value; }
    static void push(lua_State* L, T value) { push_number(L, value); }
};

// A boolean; nil reads as false.
struct Bool {
    using type = bool;
    static bool read(lua_State* L, int index, bool& out)
    {
        switch (lua_type(L, index)) {
        case LUA_TBOOLEAN: out = lua_toboolean(L, index) != 0; return true;
        case LUA_TNIL: out = false; return true;
        default: return false;
        }
    }
    static bool pass(bool value) { return value; }
    static void push(lua_State* L, bool value) { tolua_pushboolean(L, value); }
};

// A string, or a number as its text (turned in its stack slot), with its
// full length; nil reads as the empty string.
struct String {
    using type = std::string;
    static bool read(lua_State* L, int index, std::string& out)
    {
        size_t length = 0;
        if (const char* text = lua_tolstring(L, index, &length)) {
            out.assign(text, length);
            return true;
        }
        return lua_type(L, index) == LUA_TNIL;  // out stays empty
    }
    static const std::string& pass(const std::string& value) { return value; }
    static void push(lua_State* L, const std::string& value) { push_string(L, value); }
};

// const char*: read as a string whose characters are passed; pushed up to
// its first zero byte, nil for null.
struct CString {
    using type = std::string;
    static bool read(lua_State* L, int index, std::string& out) { return String::read(L, index, out); }
    static const char* pass(const std::string& value) { return value.c_str(); }
    static void push(lua_State* L, const char* value) { tolua_pushstring(L, value); }
};

// An engine structure or container carried as a Lua table.
template <class T, bool (*reader)(lua_State*, int, T*, const char*), void (*pusher)(lua_State*, const T&)>
struct Table {
    using type = T;
    static bool read(lua_State* L, int index, T& out) { return reader(L, index, &out, ""); }
    static const T& pass(const T& value) { return value; }
    static void push(lua_State* L, const T& value) { pusher(L, value); }
};

using Vec2 = Table<cc::Vec2, read_lua_vec2, push_lua_vec2>;
using Vec3 = Table<cc::Vec3, read_lua_vec3, push_lua_vec3>;
using Vec4 = Table<cc::Vec4, read_lua_vec4, push_lua_vec4>;
using Quaternion = Table<cc::Quaternion, read_lua_quaternion, push_lua_quaternion>;
using Size = Table<cc::Size, read_lua_size, push_lua_size>;
using Rect = Table<cc::Rect, read_lua_rect, push_lua_rect>;
using Color3B = Table<cc::Color3B, read_lua_color3b, push_lua_color3b>;
using Color4B = Table<cc::Color4B, read_lua_color4b, push_lua_color4b>;
using Color4F = Table<cc::Color4F, read_lua_color4f, push_lua_color4f>;
using Mat4 = Table<cc::Mat4, read_lua_mat4, push_lua_mat4>;
using AffineTransform = Table<cc::AffineTransform, read_lua_affine_transform, push_lua_affine_transform>;
using BlendFunc = Table<cc::BlendFunc, read_lua_blend_func, push_lua_blend_func>;
using TTFConfig = Table<cc::TTFConfig, read_lua_ttf_config, push_lua_ttf_config>;
using FontDefinition = Table<cc::FontDefinition, read_lua_font_definition, push_lua_font_definition>;
using TexParams = Table<cc::Texture2D::TexParams, read_lua_tex_params, push_lua_tex_params>;
using Value = Table<cc::Value, read_lua_value, push_lua_value>;
using ValueMap = Table<cc::ValueMap, read_lua_value_map, push_lua_value_map>;
using ValueMapIntKey = Table<cc::ValueMapIntKey, read_lua_value_map_int_key, push_lua_value_map_int_key>;
using ValueVector = Table<cc::ValueVector, read_lua_value_vector, push_lua_value_vector>;
using StringVector = Table<std::vector<std::string>, read_lua_string_vector, push_lua_string_vector>;
using IntVector = Table<std::vector<int>, read_lua_int_vector, push_lua_int_vector>;
using FloatVector = Table<std::vector<float>, read_lua_float_vector, push_lua_float_vector>;
using PhysicsMaterial = Table<cc::PhysicsMaterial, read_lua_physics_material, push_lua_physics_material>;
using AnimationInfo = Table<ccs::timeline::AnimationInfo, read_lua_animation_info, push_lua_animation_info>;
using StringMap = Table<std::map<std::string, std::string>, read_lua_string_map, push_lua_string_map>;
using MeshVertexAttrib = Table<cc::MeshVertexAttrib, read_lua_mesh_vertex_attrib, push_lua_mesh_vertex_attrib>;
using NavMeshAgentParam = Table<cc::NavMeshAgentParam, read_lua_navmesh_agent_param, push_lua_navmesh_agent_param>;
// The link reader takes no function name.
inline bool read_off_mesh_link(lua_State* L, int index, cc::OffMeshLinkData* out, const char*)
{
    return read_lua_off_mesh_link_data(L, index, out);
}
using OffMeshLinkData = Table<cc::OffMeshLinkData, read_off_mesh_link, push_lua_off_mesh_link_data>;

// A pointer to an object of Lua type `name` (nil reads as null); results
// arrive under their own registered class, else under `name`, and not at
// all when neither is declared.
template <class T, const char* name>
struct Object {
    using type = T*;
    static bool read(lua_State* L, int index, T*& out) { return read_lua_object<T>(L, index, name, &out); }
    static T* pass(T* value) { return value; }
    static void push(lua_State* L, const T* value) { push_object<T>(L, name, value); }
};

// An engine vector of objects: the elements that are objects of T.
template <class T>
struct Objects {
    using type = cc::Vector<T*>;
    static bool read(lua_State* L, int index, type& out) { return read_lua_vector<T>(L, index, &out); }
    static const type& pass(const type& value) { return value; }
    static void push(lua_State* L, const type& value) { push_lua_vector<T>(L, value); }
};

// An engine map of objects by name, pushed as a table keyed by the names;
// no binding reads one.
template <class T>
struct ObjectMap {
    using type = cc::Map<std::string, T*>;
    static bool read(lua_State*, int, type&) { return false; }
    static const type& pass(const type& value) { return value; }
    static void push(lua_State* L, const type& value) { push_lua_map<T>(L, value); }
};

// A callback parameter: counted, never read; the engine gets an empty callable.
struct Function {
    using type = std::nullptr_t;
    static bool read(lua_State*, int, std::nullptr_t&) { return true; }
    static std::nullptr_t pass(std::nullptr_t) { return nullptr; }
};

// A type without conversion: a parameter fails its signature, a result is
// not pushed (the call yields the stack top).
struct None {
    using type = std::nullptr_t;
    static bool read(lua_State*, int, std::nullptr_t&) { return false; }
    template <class T>
    static void push(lua_State*, T&&) {}
};

// A result without conversion under the "nil" rule: nil.
struct Nil {
    template <class T>
    static void push(lua_State* L, T&&) { lua_pushnil(L); }
};

// The result of an operation without one: the object at index 1.
struct Self {
    static void push(lua_State* L) { lua_settop(L, 1); }
};

// The result of an operation without one under the legacy convention: no
// value at all.
struct Nothing {
    static void push(lua_State*) {}
};

// The object made by `new`, handed to Lua under `name`.
template <class T, const char* name>
struct New {
    static void push(lua_State* L, T* object) { push_new(L, object, name); }
};

} // namespace traits

// The call templates are inlined into each binding: the binding is the one
// function of its call, and the compiler has fewer copies to build.
namespace detail {

template <class... A>
constexpr bool convertible = !(std::is_same_v<A, traits::None> || ...);

// The locals of a signature's arguments, one slot per parameter.
template <std::size_t I, class T>
struct Slot {
    T value{};
};
template <class Order, class... A>
struct Values;
template <std::size_t... I, class... A>
struct Values<std::index_sequence<I...>, A...> : Slot<I, typename A::type>... {
};

template <std::size_t I, class T>
inline T& slot(Slot<I, T>& s)
{
    return s.value;
}

// The engine call and the push of its result; a C++ exception escaping
// them becomes a Lua error (raise_current_exception).
template <class R, class... A, class F, class V, std::size_t... I>
[[gnu::always_inline]] inline int call(lua_State* L, F& f, V& values, std::index_sequence<I...>)
{
    try {
        if constexpr (std::is_same_v<R, traits::Self> || std::is_same_v<R, traits::Nothing>) {
            f(A::pass(slot<I>(values))...);
            R::push(L);
        } else {
            R::push(L, f(A::pass(slot<I>(values))...));
        }
    } catch (...) {
        raise_current_exception(L);
    }
    return std::is_same_v<R, traits::Nothing> ? 0 : 1;
}

template <class R, class... A, class F, std::size_t... I>
[[gnu::always_inline]] inline int call_all(lua_State* L, const char* binding, F& f, std::index_sequence<I...> order)
{
    Values<std::index_sequence<I...>, A...> values;
    bool ok = true;
    ((ok &= A::read(L, static_cast<int>(I) + 2, slot<I>(values))), ...);
    if constexpr (convertible<A...>) {
        if (ok)
            return call<R, A...>(L, f, values, order);
    }
    return invalid_arguments(L, binding);
}

template <class R, class... A, class F, std::size_t... I>
[[gnu::always_inline]] inline int call_quiet(lua_State* L, F& f, std::index_sequence<I...> order)
{
    Values<std::index_sequence<I...>, A...> values;
    bool ok = true;
    ((ok &= A::read(L, static_cast<int>(I) + 2, slot<I>(values))), ...);
    if constexpr (convertible<A...>) {
        if (ok)
            return call<R, A...>(L, f, values, order);
    }
    return 0;
}

template <class R, class... A, class F, std::size_t... I>
[[gnu::always_inline]] inline bool call_first(lua_State* L, F& f, std::index_sequence<I...> order)
{
    Values<std::index_sequence<I...>, A...> values;
    const bool ok = (A::read(L, static_cast<int>(I) + 2, slot<I>(values)) && ...);
    if constexpr (convertible<A...>) {
        if (ok) {
            call<R, A...>(L, f, values, order);
            return true;
        }
    }
    return false;
}

} // namespace detail

// One signature: every reader runs (arguments 2 onward); when one failed the
// invalid-argument text naming `binding` is raised, else f is called with the
// values and its result pushed by R. A signature with a parameter of type
// None never calls f (pass nullptr).
template <class R, class... A, class F>
[[gnu::always_inline]] inline int call_all(lua_State* L, const char* binding, F f)
{
    return detail::call_all<R, A...>(L, binding, f, std::index_sequence_for<A...>{});
}

// The legacy convention: every reader runs; when one failed the call ends
// without a value, else as call_all.
template <class R, class... A, class F>
[[gnu::always_inline]] inline int call_quiet(lua_State* L, F f)
{
    return detail::call_quiet<R, A...>(L, f, std::index_sequence_for<A...>{});
}

// One of several signatures: the readers run until the first fails; true
// when all succeeded and f was called and its result pushed.
template <class R, class... A, class F>
[[gnu::always_inline]] inline bool call_first(lua_State* L, F f)
{
    return detail::call_first<R, A...>(L, f, std::index_sequence_for<A...>{});
}

} // namespace bindings
