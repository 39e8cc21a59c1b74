// cc.DrawNode's point-list methods and the two-number setBlendFunc of the
// drawing, coloured-layer and particle classes. Point counts come from scripts: a count is never trusted
// further than the table it describes, so nothing is allocated from a
// script's number alone.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include <vector>

#include "2d/AtlasNode.h"
#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "2d/MotionStreak.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystem.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "LuaBasicConversions.h"
#include "LuaNumberRules.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"

// The generated table forms that the wrappers hand every other count to.
int lua_cc_DrawNode_setBlendFunc(lua_State* L);
// These declarations sit outside the unnamed namespace on purpose: inside it they would declare
// new internal functions, and the wrappers would no longer link to the generated definitions.
int lua_cc_Sprite_setBlendFunc(lua_State* L);
int lua_cc_SpriteBatchNode_setBlendFunc(lua_State* L);
int lua_cc_MotionStreak_setBlendFunc(lua_State* L);
int lua_cc_AtlasNode_setBlendFunc(lua_State* L);
int lua_cc_LayerColor_setBlendFunc(lua_State* L);
int lua_cc_ParticleSystem_setBlendFunc(lua_State* L);
int lua_cc_ParticleBatchNode_setBlendFunc(lua_State* L);

namespace {

// Used both for the self check in the drawing methods and as the class name in
// lua_cc_DrawNode_extend, so the two cannot drift apart.
const char* const kDrawNode = "cc.DrawNode";

// The count at `index` as unsigned 32 bits (-1 is 2^32 - 1, which no table
// holds), or 0 when it does not read. `typeTested` false reads it the way
// drawPolygon does: any number converted (a numeric string too), anything
// else 0.
unsigned int read_count(lua_State* L, int index, bool typeTested)
{
    unsigned int count = 0;
    // A failed read gives 0 whatever was left in count, and checked_count turns that 0 into an
    // error.
    if (typeTested)
        return read_lua_uint32(L, index, &count) ? count : 0;
    // No type test here: the string "3" gives 3, while nil or a table converts to 0 and so ends as
    // a wrong-count error in checked_count.
    return lua_number_wrap32(lua_tonumber(L, index));
}

// The first `count` points of the table at `index` into `points`. False
// (nothing drawn) when the table is shorter than the count or an element
// within it is not a table; missing "x" or "y" stay 0.
bool read_points(lua_State* L, int index, unsigned int count, std::vector<cc::Vec2>* points, const char* name)
{
    // The table test has to come first, because strings have a length too and would pass the
    // second test, only for lua_rawgeti to be called on something that is not a table. With three
    // points in the table, a count of 2 passes and takes the first two, while 5, or the 4294967295
    // that -1 wraps to, stops here before anything is allocated.
    if (!lua_istable(L, index) || count > lua_objlen(L, index))
        return false;
    points->assign(count, cc::Vec2());
    for (unsigned int i = 0; i < count; ++i) {
        // Lua arrays start at 1, so points[0] comes from element 1. The raw read runs no
        // metamethod, and a hole in the table arrives as nil and fails the table test below.
        lua_rawgeti(L, index, static_cast<int>(i) + 1);
        const bool isTable = lua_istable(L, -1);
        // The element is passed by its absolute position, since -1 would mean another slot as soon
        // as anything more is pushed. The result is not tested: a point that reads only in part
        // does not stop the drawing.
        if (isTable)
            read_lua_vec2(L, lua_gettop(L), &(*points)[i], name);
        // The pop comes before the early return so that both outcomes leave the stack as it was;
        // isTable was saved because the element is gone by then.
        lua_pop(L, 1);
        if (!isTable)
            return false;
    }
    return true;
}

// The method's argument count check and count read shared by the four
// element-by-element methods: the count, or a raised wrong-count error.
unsigned int checked_count(lua_State* L, const char* form, const char* name, int expected, bool typeTested,
                           int argc, bool countOk)
{
    // Index 3 is the count in all four callers: self is 1 and the points table is 2. With a wrong
    // argument number the slot is not read at all.
    const unsigned int count = countOk ? read_count(L, 3, typeTested) : 0;
    // A count of 0 is reported as a wrong argument count even when the number of arguments is
    // right: drawPoly({}, 0, false, color) ends here with argc 4 and expected 4. Callers can
    // therefore rely on at least one point. Note that wrong_count takes argc before expected, the
    // reverse of this function's own parameters.
    if (!countOk || count == 0)
        bindings::wrong_count(L, form, name, argc, expected);
    return count;
}

// node:drawPoints(points, count, color) | (points, count, pointSize, color)
int lua_cc_DrawNode_drawPoints(lua_State* L)
{
    // The argument number picks the overload: with 3 the colour is at index 4, with 4 the point
    // size is at 4 and the colour moves to 5. The error text names only 3 as expected, though both
    // are accepted.
    const char* name = "cc.DrawNode:drawPoints";
    auto* self = bindings::checked_self<cc::DrawNode>(L, kDrawNode, name);
    const int argc = lua_gettop(L) - 1;
    const unsigned int count =
        checked_count(L, bindings::kWrongCountInstance, name, 3, true, argc, argc == 3 || argc == 4);
    std::vector<cc::Vec2> points;
    if (!read_points(L, 2, count, &points, name))
        return 0;
    cc::Color4F color;
    if (argc == 3) {
        if (read_lua_color4f(L, 4, &color, name))
            self->drawPoints(points.data(), count, color);
    } else {
        // The size is not type-checked: a value that does not convert to a number becomes 0 and
        // the points are still drawn, unlike a colour that fails to read, which cancels the call.
        const float size = static_cast<float>(tolua_tonumber(L, 4, 0));
        if (read_lua_color4f(L, 5, &color, name))
            self->drawPoints(points.data(), count, size, color);
    }
    return 0;
}

// node:drawPoly(points, count, closed, color)
int lua_cc_DrawNode_drawPoly(lua_State* L)
{
    const char* name = "cc.DrawNode:drawPoly";
    auto* self = bindings::checked_self<cc::DrawNode>(L, kDrawNode, name);
    const int argc = lua_gettop(L) - 1;
    const unsigned int count = checked_count(L, bindings::kWrongCountInstance, name, 4, true, argc, argc == 4);
    std::vector<cc::Vec2> points;
    if (!read_points(L, 2, count, &points, name))
        return 0;
    bool closed = false;
    cc::Color4F color;
    // Arguments are read left to right and the first failure skips the rest, so the node is
    // touched only when both have read.
    if (read_lua_bool(L, 4, &closed, name) && read_lua_color4f(L, 5, &color, name))
        self->drawPoly(points.data(), count, closed, color);
    return 0;
}

// node:drawPolygon(points, count, fillColor, borderWidth, borderColor)
int lua_cc_DrawNode_drawPolygon(lua_State* L)
{
    const char* name = "cc.DrawNode:drawPolygon";
    auto* self = bindings::checked_self<cc::DrawNode>(L, kDrawNode, name);
    const int argc = lua_gettop(L) - 1;
    // The one caller that passes typeTested as false and the kWrongCountLine form; the other three
    // use the checked read and kWrongCountInstance.
    const unsigned int count = checked_count(L, bindings::kWrongCountLine, name, 5, false, argc, argc == 5);
    std::vector<cc::Vec2> points;
    if (!read_points(L, 2, count, &points, name))
        return 0;
    cc::Color4F fill;
    cc::Color4F border;
    if (!read_lua_color4f(L, 4, &fill, name))
        return 0;
    // As with the point size in drawPoints, a border width that is not a number becomes 0 instead
    // of stopping the call.
    const float width = static_cast<float>(tolua_tonumber(L, 5, 0));
    if (read_lua_color4f(L, 6, &border, name))
        self->drawPolygon(points.data(), static_cast<int>(count), fill, width, border);
    // Reached whether or not the polygon was drawn: a failed border colour leaves the node
    // unchanged, and the script gets no result either way.
    return 0;
}

// node:drawSolidPoly(points, count, color)
int lua_cc_DrawNode_drawSolidPoly(lua_State* L)
{
    const char* name = "cc.DrawNode:drawSolidPoly";
    auto* self = bindings::checked_self<cc::DrawNode>(L, kDrawNode, name);
    const int argc = lua_gettop(L) - 1;
    const unsigned int count = checked_count(L, bindings::kWrongCountInstance, name, 3, true, argc, argc == 3);
    std::vector<cc::Vec2> points;
    if (!read_points(L, 2, count, &points, name))
        return 0;
    cc::Color4F color;
    if (read_lua_color4f(L, 4, &color, name))
        self->drawSolidPoly(points.data(), count, color);
    return 0;
}

// node:drawCardinalSpline(points, tension, segments, color)
int lua_cc_DrawNode_drawCardinalSpline(lua_State* L)
{
    const char* name = "cc.DrawNode:drawCardinalSpline";
    auto* self = bindings::checked_self<cc::DrawNode>(L, kDrawNode, name);
    const int argc = lua_gettop(L) - 1;
    // The spline methods take no separate count, so the argument number is checked directly and
    // the vector's own size tells how many points there are.
    if (argc != 4)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 4);
    std::vector<cc::Vec2> points;
    if (!read_lua_vec2_vector(L, 2, &points, name))
        return 0;
    double tension = 0;
    unsigned int segments = 0;
    cc::Color4F color;
    // Tension is read as a double and narrowed to float only for the call. Segments must read as
    // an unsigned 32-bit number, or nothing is drawn.
    if (read_lua_number(L, 3, &tension, name) && read_lua_uint32(L, 4, &segments, name) &&
        read_lua_color4f(L, 5, &color, name))
        self->drawCardinalSpline(points, static_cast<float>(tension), segments, color);
    return 0;
}

// node:drawCatmullRom(points, segments, color)
int lua_cc_DrawNode_drawCatmullRom(lua_State* L)
{
    const char* name = "cc.DrawNode:drawCatmullRom";
    auto* self = bindings::checked_self<cc::DrawNode>(L, kDrawNode, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, name, argc, 3);
    std::vector<cc::Vec2> points;
    if (!read_lua_vec2_vector(L, 2, &points, name))
        return 0;
    unsigned int segments = 0;
    cc::Color4F color;
    // The same path as drawCardinalSpline without a tension, which puts segments at index 3 and
    // the colour at 4.
    if (read_lua_uint32(L, 3, &segments, name) && read_lua_color4f(L, 4, &color, name))
        self->drawCatmullRom(points, segments, color);
    return 0;
}

// object:setBlendFunc(src, dst): sets {src, dst} when both read; no result.
template <class T>
int set_blend_src_dst(lua_State* L, const char* type)
{
    // Built at run time because the template serves several classes; it must outlive the calls
    // below, which hold only its c_str() pointer.
    std::string message = std::string(type) + ":setBlendFunc";
    auto* self = bindings::checked_self<T>(L, type, message.c_str());
    int src = 0;
    int dst = 0;
    // Both values are read before the object is changed, so a bad dst never leaves a new src
    // behind. Example: sprite:setBlendFunc(1, 771) passes {1, 771}. Reading is signed and the cast
    // wraps a negative value to unsigned.
    if (read_lua_int32(L, 2, &src, message.c_str()) && read_lua_int32(L, 3, &dst, message.c_str()))
        self->setBlendFunc(cc::BlendFunc{static_cast<unsigned int>(src), static_cast<unsigned int>(dst)});
    return 0;
}

// Two arguments: the two-number form; any other count: the table form.
template <class T, int (*tableForm)(lua_State*)>
int set_blend_func(lua_State* L, const char* type)
{
    // The stack top counts self, so 3 means two arguments. node:setBlendFunc({src = 1, dst = 771})
    // has a top of 2 and goes to tableForm with the stack untouched, which leaves that function to
    // do its own checks and errors.
    return lua_gettop(L) == 3 ? set_blend_src_dst<T>(L, type) : tableForm(L);
}

// In this and the following wrappers the C++ class, the generated function and the type name must
// all belong to the same class, since checked_self pairs the name with the template type. Lua
// needs a plain function pointer with one parameter, hence one wrapper per class.
int lua_cc_DrawNode_setBlendFunc_wrapper(lua_State* L)
{
    return set_blend_func<cc::DrawNode, lua_cc_DrawNode_setBlendFunc>(L, "cc.DrawNode");
}

int lua_cc_Sprite_setBlendFunc_wrapper(lua_State* L)
{
    return set_blend_func<cc::Sprite, lua_cc_Sprite_setBlendFunc>(L, "cc.Sprite");
}

int lua_cc_SpriteBatchNode_setBlendFunc_wrapper(lua_State* L)
{
    return set_blend_func<cc::SpriteBatchNode, lua_cc_SpriteBatchNode_setBlendFunc>(L, "cc.SpriteBatchNode");
}

int lua_cc_MotionStreak_setBlendFunc_wrapper(lua_State* L)
{
    return set_blend_func<cc::MotionStreak, lua_cc_MotionStreak_setBlendFunc>(L, "cc.MotionStreak");
}

int lua_cc_AtlasNode_setBlendFunc_wrapper(lua_State* L)
{
    return set_blend_func<cc::AtlasNode, lua_cc_AtlasNode_setBlendFunc>(L, "cc.AtlasNode");
}

int lua_cc_LayerColor_setBlendFunc_wrapper(lua_State* L)
{
    return set_blend_func<cc::LayerColor, lua_cc_LayerColor_setBlendFunc>(L, "cc.LayerColor");
}

int lua_cc_ParticleSystem_setBlendFunc_wrapper(lua_State* L)
{
    return set_blend_func<cc::ParticleSystem, lua_cc_ParticleSystem_setBlendFunc>(L, "cc.ParticleSystem");
}

int lua_cc_ParticleBatchNode_setBlendFunc_wrapper(lua_State* L)
{
    return set_blend_func<cc::ParticleBatchNode, lua_cc_ParticleBatchNode_setBlendFunc>(L, "cc.ParticleBatchNode");
}

// The pair of null pointers ends the list, here and in the tables below; new methods go above it.
const luaL_Reg kDrawNodeFunctions[] = {
    {"drawPolygon", lua_cc_DrawNode_drawPolygon},
    {"drawSolidPoly", lua_cc_DrawNode_drawSolidPoly},
    {"drawPoly", lua_cc_DrawNode_drawPoly},
    {"drawCardinalSpline", lua_cc_DrawNode_drawCardinalSpline},
    {"drawCatmullRom", lua_cc_DrawNode_drawCatmullRom},
    {"drawPoints", lua_cc_DrawNode_drawPoints},
    {"setBlendFunc", lua_cc_DrawNode_setBlendFunc_wrapper},
    {nullptr, nullptr},
};

const luaL_Reg kSpriteFunctions[] = {
    {"setBlendFunc", lua_cc_Sprite_setBlendFunc_wrapper},
    {nullptr, nullptr},
};

const luaL_Reg kSpriteBatchNodeFunctions[] = {
    {"setBlendFunc", lua_cc_SpriteBatchNode_setBlendFunc_wrapper},
    {nullptr, nullptr},
};

const luaL_Reg kMotionStreakFunctions[] = {
    {"setBlendFunc", lua_cc_MotionStreak_setBlendFunc_wrapper},
    {nullptr, nullptr},
};

const luaL_Reg kAtlasNodeFunctions[] = {
    {"setBlendFunc", lua_cc_AtlasNode_setBlendFunc_wrapper},
    {nullptr, nullptr},
};

const luaL_Reg kLayerColorFunctions[] = {
    {"setBlendFunc", lua_cc_LayerColor_setBlendFunc_wrapper},
    {nullptr, nullptr},
};

const luaL_Reg kParticleSystemFunctions[] = {
    {"setBlendFunc", lua_cc_ParticleSystem_setBlendFunc_wrapper},
    {nullptr, nullptr},
};

const luaL_Reg kParticleBatchNodeFunctions[] = {
    {"setBlendFunc", lua_cc_ParticleBatchNode_setBlendFunc_wrapper},
    {nullptr, nullptr},
};

} // namespace

// The wrappers reach the generated table form through its C++ symbol and not by a lookup in Lua,
// so binding a wrapper under the name setBlendFunc does not cut that form off.
void lua_cc_DrawNode_extend(lua_State* L) { bind_class_extras(L, kDrawNode, kDrawNodeFunctions); }
void lua_cc_Sprite_extend(lua_State* L) { bind_class_extras(L, "cc.Sprite", kSpriteFunctions); }
void lua_cc_SpriteBatchNode_extend(lua_State* L) { bind_class_extras(L, "cc.SpriteBatchNode", kSpriteBatchNodeFunctions); }
void lua_cc_MotionStreak_extend(lua_State* L) { bind_class_extras(L, "cc.MotionStreak", kMotionStreakFunctions); }
void lua_cc_AtlasNode_extend(lua_State* L) { bind_class_extras(L, "cc.AtlasNode", kAtlasNodeFunctions); }
void lua_cc_LayerColor_extend(lua_State* L) { bind_class_extras(L, "cc.LayerColor", kLayerColorFunctions); }
void lua_cc_ParticleSystem_extend(lua_State* L) { bind_class_extras(L, "cc.ParticleSystem", kParticleSystemFunctions); }
void lua_cc_ParticleBatchNode_extend(lua_State* L)
{
    bind_class_extras(L, "cc.ParticleBatchNode", kParticleBatchNodeFunctions);
}
