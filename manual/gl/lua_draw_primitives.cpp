// cc.DrawPrimitives: immediate drawing from scripts. Points and colours are
// tables read with the conversion helpers; point lists are copied into
// temporary arrays that never outlive the call.
#include "lua_gl_bindings.h"

#include <memory>
#include <vector>

#include <lua.hpp>
#include <tolua++.h>

#include "LuaArrayConversions.h"
#include "LuaStructConversions.h"
#include "base/PointArray.h"
#include "lua_binding_support.h"
#include "lua_gl_args.h"
#include "renderer/DrawPrimitives.h"

namespace {

using glbind::check_args;
namespace dp = cc::DrawPrimitives;

// The name must be a string literal, since it is joined to its neighbours at compile time. The
// leading "#f" tells tolua_error to add the argument's number, its type and the expected type.
#define DP_MSG(name) "#ferror in function '" name "'."

// Reads one point from each listed stack index into out, which must have room for count points. It
// stops at the first unreadable one, so out may be partly filled and is used only after true.
bool read_points(lua_State* L, const int* indices, int count, cc::Vec2* out)
{
    for (int i = 0; i < count; ++i)
        if (!read_lua_vec2(L, indices[i], &out[i]))
            return false;
    return true;
}

// The string for check_args has one letter per argument: t for a table, n for a number, b for a
// boolean. A table that passes but is not a readable point draws nothing and raises no error here.
int lua_dp_drawPoint(lua_State* L)
{
    check_args(L, "t", DP_MSG("drawPoint"));
    cc::Vec2 point;
    if (read_lua_vec2(L, 1, &point))
        dp::drawPoint(point);
    return 0;
}

// Two points, then the engine call.
template <class Draw>
int two_points(lua_State* L, const char* message, Draw draw)
{
    check_args(L, "tt", message);
    const int indices[] = {1, 2};
    cc::Vec2 points[2];
    if (read_points(L, indices, 2, points))
        draw(points[0], points[1]);
    return 0;
}

int lua_dp_drawLine(lua_State* L) { return two_points(L, DP_MSG("drawLine"), dp::drawLine); }
int lua_dp_drawRect(lua_State* L) { return two_points(L, DP_MSG("drawRect"), dp::drawRect); }

int lua_dp_drawSolidRect(lua_State* L)
{
    check_args(L, "ttt", DP_MSG("drawSolidRect"));
    const int indices[] = {1, 2};
    cc::Vec2 points[2];
    cc::Color4F color;
    // The colour is read only after both points succeeded, and one failure among the three skips
    // the drawing.
    if (read_points(L, indices, 2, points) && read_lua_color4f(L, 3, &color))
        dp::drawSolidRect(points[0], points[1], color);
    return 0;
}

// Entries 1 to count of the table at index 1 as points. An entry that is not
// a table raises the function's argument error; a point that cannot be read
// gives false. The count is trusted, so the list grows as entries are read
// rather than being allocated up front.
bool read_point_list(lua_State* L, uint32_t count, const char* message, std::vector<cc::Vec2>* out)
{
    // The reservation is bounded by the table's real length: a count of 1000000 with 3 entries
    // reserves 4 places, not a million.
    out->reserve(std::min<size_t>(count, lua_objlen(L, 1) + 1));
    for (uint32_t i = 1; i <= count; ++i) {
        lua_pushnumber(L, i);
        lua_gettable(L, 1);
        // A count beyond the list ends here: with 2 points and a count of 3, entry 3 is nil and
        // raises the error.
        if (!lua_istable(L, -1)) {
            tolua_Error err{-1, 0, "table"};
            tolua_error(L, message, &err);
        }
        cc::Vec2 point;
        // The entry is named by its absolute index, which stays right even if the reader pushes
        // values of its own, where -1 would shift.
        if (!read_lua_vec2(L, lua_gettop(L), &point)) {
            lua_pop(L, 1);
            return false;
        }
        out->push_back(point);
        // Each entry is popped before the next, so the stack stays level however long the list is
        // and the later arguments keep their indices.
        lua_pop(L, 1);
    }
    return true;
}

// (points, count, ...): a count of 0 draws nothing; otherwise the list is
// read and handed to `draw` with the count.
template <class Draw>
int counted_list(lua_State* L, const char* message, const char* kinds, Draw draw)
{
    check_args(L, kinds, message);
    const uint32_t count = glbind::to_unsigned(L, 2);
    std::vector<cc::Vec2> points;
    // A count of 0 is tested first, so the entries of the table are not looked at in that case.
    if (count != 0 && read_point_list(L, count, message, &points))
        draw(points.data(), count);
    return 0;
}

int lua_dp_drawPoints(lua_State* L)
{
    return counted_list(L, DP_MSG("drawPoints"), "tn", dp::drawPoints);
}

int lua_dp_drawPoly(lua_State* L)
{
    // The flag at index 3 is read when the list is complete. It is still at that index because
    // read_point_list leaves the stack as it found it.
    return counted_list(L, DP_MSG("ccDrawPoly"), "tnb", [L](const cc::Vec2* points, uint32_t count) {
        dp::drawPoly(points, count, glbind::to_boolean(L, 3));
    });
}

int lua_dp_drawSolidPoly(lua_State* L)
{
    return counted_list(L, DP_MSG("drawSolidPoly"), "tnt", [L](const cc::Vec2* points, uint32_t count) {
        cc::Color4F color;
        // An unreadable colour skips the drawing, though the points have been read by then. With a
        // count of 0 this function is not run, so the colour is not read either.
        if (read_lua_color4f(L, 3, &color))
            dp::drawSolidPoly(points, count, color);
    });
}

// All seven arguments are required here, both scales included, unlike in drawSolidCircle.
int lua_dp_drawCircle(lua_State* L)
{
    check_args(L, "tnnnbnn", DP_MSG("drawCircle"));
    cc::Vec2 center;
    if (!read_lua_vec2(L, 1, &center))
        return 0;
    dp::drawCircle(center, glbind::to_float(L, 2), glbind::to_float(L, 3), glbind::to_unsigned(L, 4),
                   glbind::to_boolean(L, 5), glbind::to_float(L, 6), glbind::to_float(L, 7));
    return 0;
}

int lua_dp_drawSolidCircle(lua_State* L)
{
    const int argc = lua_gettop(L);
    // The expected types depend on how many arguments came. Four or fewer are checked against the
    // four required ones, so a missing one is still reported, and each scale is checked only when
    // given.
    check_args(L, argc <= 4 ? "tnnn" : argc == 5 ? "tnnnn" : "tnnnnn", DP_MSG("drawSolidCircle"));
    cc::Vec2 center;
    if (!read_lua_vec2(L, 1, &center))
        return 0;
    // A missing scale counts as 1: with a fifth argument of 2 and no sixth, the circle is
    // stretched to 2 by 1.
    const float scaleX = argc >= 5 ? glbind::to_float(L, 5) : 1.0f;
    const float scaleY = argc >= 6 ? glbind::to_float(L, 6) : 1.0f;
    dp::drawSolidCircle(center, glbind::to_float(L, 2), glbind::to_float(L, 3), glbind::to_unsigned(L, 4), scaleX,
                        scaleY);
    return 0;
}

int lua_dp_drawQuadBezier(lua_State* L)
{
    check_args(L, "tttn", DP_MSG("drawQuadBezier"));
    const int indices[] = {1, 2, 3};
    cc::Vec2 points[3];
    // The number of segments is read only when all the points could be read.
    if (read_points(L, indices, 3, points))
        dp::drawQuadBezier(points[0], points[1], points[2], glbind::to_unsigned(L, 4));
    return 0;
}

int lua_dp_drawCubicBezier(lua_State* L)
{
    check_args(L, "ttttn", DP_MSG("drawCubicBezier"));
    const int indices[] = {1, 2, 3, 4};
    cc::Vec2 points[4];
    if (read_points(L, indices, 4, points))
        dp::drawCubicBezier(points[0], points[1], points[2], points[3], glbind::to_unsigned(L, 5));
    return 0;
}

// The whole table at index 1 as a new autoreleased point array; null when an
// entry is not a point.
cc::PointArray* read_point_array(lua_State* L)
{
    cc::Vec2* points = nullptr;
    int count = 0;
    if (!read_lua_vec2_array(L, 1, &points, &count))
        return nullptr;
    // The reader allocated the array and leaves it to the caller. Taking ownership at once frees
    // it on both returns below.
    std::unique_ptr<cc::Vec2[]> owned(points);
    // The array copies the points one by one and is autoreleased, so the callers use it for their
    // drawing call and do not release it.
    cc::PointArray* array = cc::PointArray::create(count);
    if (!array)
        return nullptr;
    for (int i = 0; i < count; ++i)
        array->addControlPoint(points[i]);
    return array;
}

int lua_dp_drawCatmullRom(lua_State* L)
{
    check_args(L, "tn", DP_MSG("drawCatmullRom"));
    if (cc::PointArray* array = read_point_array(L))
        dp::drawCatmullRom(array, glbind::to_unsigned(L, 2));
    return 0;
}

int lua_dp_drawCardinalSpline(lua_State* L)
{
    check_args(L, "tnn", DP_MSG("drawCardinalSpline"));
    // The number at index 2 is the tension and the one at index 3 the segments, whereas
    // drawCatmullRom has its segments at index 2.
    if (cc::PointArray* array = read_point_array(L))
        dp::drawCardinalSpline(array, glbind::to_float(L, 2), glbind::to_unsigned(L, 3));
    return 0;
}

int lua_dp_drawColor4B(lua_State* L)
{
    check_args(L, "nnnn", DP_MSG("drawColor4B"));
    // Only the low eight bits of each component are kept: 255 stays 255, but 256 becomes 0 and 300
    // becomes 44.
    auto byte = [L](int index) { return static_cast<unsigned char>(glbind::to_unsigned(L, index)); };
    dp::setDrawColor4B(byte(1), byte(2), byte(3), byte(4));
    return 0;
}

int lua_dp_drawColor4F(lua_State* L)
{
    check_args(L, "nnnn", DP_MSG("drawColor4F"));
    // The components are passed on as they come, without scaling or clamping here.
    dp::setDrawColor4F(glbind::to_float(L, 1), glbind::to_float(L, 2), glbind::to_float(L, 3),
                       glbind::to_float(L, 4));
    return 0;
}

int lua_dp_setPointSize(lua_State* L)
{
    check_args(L, "n", DP_MSG("setPointSize"));
    dp::setPointSize(glbind::to_float(L, 1));
    return 0;
}

// Script names and the functions behind them. The colour functions set the state that later
// drawing calls use, although their names begin with "draw". The null entry ends the list.
const luaL_Reg kDrawPrimitivesFunctions[] = {
    {"drawPoint", lua_dp_drawPoint},
    {"drawPoints", lua_dp_drawPoints},
    {"drawLine", lua_dp_drawLine},
    {"drawRect", lua_dp_drawRect},
    {"drawSolidRect", lua_dp_drawSolidRect},
    {"drawPoly", lua_dp_drawPoly},
    {"drawSolidPoly", lua_dp_drawSolidPoly},
    {"drawCircle", lua_dp_drawCircle},
    {"drawSolidCircle", lua_dp_drawSolidCircle},
    {"drawQuadBezier", lua_dp_drawQuadBezier},
    {"drawCubicBezier", lua_dp_drawCubicBezier},
    {"drawCatmullRom", lua_dp_drawCatmullRom},
    {"drawCardinalSpline", lua_dp_drawCardinalSpline},
    {"drawColor4B", lua_dp_drawColor4B},
    {"drawColor4F", lua_dp_drawColor4F},
    {"setPointSize", lua_dp_setPointSize},
    {nullptr, nullptr},
};

} // namespace

void register_draw_primitives_functions(lua_State* L)
{
    // The loop stops at the entry whose name is null, so new functions must be added above that
    // entry.
    for (const luaL_Reg* entry = kDrawPrimitivesFunctions; entry->name; ++entry)
        bindings::guarded_function(L, entry->name, entry->func);
}
