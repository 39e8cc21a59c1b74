// cc.AABB, cc.OBB and cc.Ray: the engine's box and ray values as Lua classes
// of their own. A value made by new belongs to Lua (its collector deletes
// it); the corner vectors are tables {x, y, z}, read and written whole.
#include "lua_cc_3d_manual.h"

#include <tolua++.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <new>
#include <typeinfo>
#include <vector>

#include "3d/OBB.h"
#include "3d/Ray.h"
#include "LuaObjectConversions.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "math/AABB.h"

namespace {

using bindings::kWrongCountInstance;
using bindings::wrong_count;

// These names are arrays and not literals because they serve as template arguments of get_vec3 and
// set_vec3, which a string literal cannot do.
const char kAABB[] = "cc.AABB";
const char kOBB[] = "cc.OBB";
const char kRay[] = "cc.Ray";

// Index 1 holds the object, or the class table for new, so it is not counted as an argument.
int argc_of(lua_State* L) { return lua_gettop(L) - 1; }

// Pushes a new value owned by Lua.
template <class T>
int push_owned(lua_State* L, T* value, const char* type)
{
    // The value has to be on the stack before it is registered, since tolua_register_gc works on
    // the userdata at the given index. Without that step Lua would never delete the value and each
    // new would leak.
    tolua_pushusertype(L, value, type);
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// A Vec3 field as a Lua variable: the getter pushes a new table; the setter
// acts only when a value is given and writes the vector read from it.
template <class T, const char* type, cc::Vec3 T::*field>
int get_vec3(lua_State* L)
{
    // The table is a copy: box._min.x = 5 changes only that table, while box._min = {x = 5, y = 0,
    // z = 0} changes the box. The type name also serves as the message for a wrong self.
    push_lua_vec3(L, bindings::checked_self<T>(L, type, type)->*field);
    return 1;
}

template <class T, const char* type, cc::Vec3 T::*field>
int set_vec3(lua_State* L)
{
    T* self = bindings::checked_self<T>(L, type, type);
    cc::Vec3 value;
    // The vector is read into a local first, so a value that does not read leaves the field as it
    // was. The member is written directly, without the class's own set.
    if (lua_gettop(L) == 2 && read_lua_vec3(L, 2, &value))
        self->*field = value;
    return 0;
}

// Registers class `name` of module cc (on top of the stack) with its
// functions and collector, then its vector variables.
template <class T>
void register_value_class(lua_State* L, const char* name, const char* type, const luaL_Reg* methods,
                          std::initializer_list<std::pair<const char*, std::pair<lua_CFunction, lua_CFunction>>> fields)
{
    // The class must be registered before tolua_beginmodule, which opens the class table by name
    // so that the variables land in it and not in cc.
    bindings::register_guarded_class(L, name, type, "", typeid(T).name(), methods, &bindings::collect<T>);
    tolua_beginmodule(L, name);
    // Each entry is a name with its getter and setter, in that order.
    for (const auto& field : fields)
        tolua_variable(L, field.first, field.second.first, field.second.second);
    tolua_endmodule(L);
}

// ---- cc.AABB ---------------------------------------------------------------

cc::AABB* aabb_self(lua_State* L, const char* message) { return bindings::checked_self<cc::AABB>(L, kAABB, message); }

// cc.AABB:new() | (min, max) -> cc.AABB
int lua_cc_3d_AABB_constructor(lua_State* L)
{
    // The count picks the form. Two arguments that do not both read as vectors fall through to the
    // same error as a wrong count, and nothing has been allocated by then.
    const int argc = argc_of(L);
    cc::Vec3 min, max;
    if (argc == 0)
        return push_owned(L, new cc::AABB(), kAABB);
    if (argc == 2 && read_lua_vec3(L, 2, &min) && read_lua_vec3(L, 3, &max))
        return push_owned(L, new cc::AABB(min, max), kAABB);
    return wrong_count(L, kWrongCountInstance, "cc.AABB:AABB", argc, 0);
}

// box:reset() -> box
int lua_cc_3d_AABB_reset(lua_State* L)
{
    cc::AABB* self = aabb_self(L, "cc.AABB:reset");
    const int argc = argc_of(L);
    if (argc != 0)
        return wrong_count(L, kWrongCountInstance, "cc.AABB:reset", argc, 0);
    self->reset();
    // Dropping everything above index 1 leaves the box itself as the result, so reset can be
    // chained.
    lua_settop(L, 1);
    return 1;
}

// box:set(min, max) -> nothing
int lua_cc_3d_AABB_set(lua_State* L)
{
    cc::AABB* self = aabb_self(L, "cc.AABB:set");
    const int argc = argc_of(L);
    if (argc != 2)
        return wrong_count(L, kWrongCountInstance, "cc.AABB:set", argc, 2);
    cc::Vec3 min, max;
    // Both corners must read before the box is touched, so a bad second argument cannot leave it
    // with a new minimum and the old maximum.
    if (read_lua_vec3(L, 2, &min) && read_lua_vec3(L, 3, &max))
        self->set(min, max);
    return 0;
}

// box:transform(matrix) -> nothing
int lua_cc_3d_AABB_transform(lua_State* L)
{
    cc::AABB* self = aabb_self(L, "cc.AABB:transform");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.AABB:transform", argc, 1);
    cc::Mat4 mat;
    // A matrix that does not read leaves the box unchanged, and the script gets no result in
    // either case.
    if (read_lua_mat4(L, 2, &mat))
        self->transform(mat);
    return 0;
}

// box:getCenter() -> {x, y, z}
int lua_cc_3d_AABB_getCenter(lua_State* L)
{
    cc::AABB* self = aabb_self(L, "cc.AABB:getCenter");
    const int argc = argc_of(L);
    if (argc != 0)
        return wrong_count(L, kWrongCountInstance, "cc.AABB:getCenter", argc, 0);
    // The centre goes out as a new table, so changing it does not move the box.
    push_lua_vec3(L, self->getCenter());
    return 1;
}

// box:isEmpty() -> boolean
int lua_cc_3d_AABB_isEmpty(lua_State* L)
{
    cc::AABB* self = aabb_self(L, "cc.AABB:isEmpty");
    const int argc = argc_of(L);
    if (argc != 0)
        return wrong_count(L, kWrongCountInstance, "cc.AABB:isEmpty", argc, 0);
    tolua_pushboolean(L, self->isEmpty());
    return 1;
}

// box:getCorners(destination) -> nothing. The destination is a cc.Vec3
// object, a type no module declares: only nil reads, and a null destination
// does not reach the box, so the call does nothing.
int lua_cc_3d_AABB_getCorners(lua_State* L)
{
    cc::AABB* self = aabb_self(L, "cc.AABB:getCorners");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.AABB:getCorners", argc, 1);
    cc::Vec3* dst = nullptr;
    if (read_lua_object<cc::Vec3>(L, 2, "cc.Vec3", &dst) && dst)
        self->getCorners(dst);
    return 0;
}

// box:updateMinMax(points, count) -> nothing; as getCorners, null points do
// nothing.
int lua_cc_3d_AABB_updateMinMax(lua_State* L)
{
    cc::AABB* self = aabb_self(L, "cc.AABB:updateMinMax");
    const int argc = argc_of(L);
    if (argc != 2)
        return wrong_count(L, kWrongCountInstance, "cc.AABB:updateMinMax", argc, 2);
    cc::Vec3* points = nullptr;
    int count = 0;
    // Nil points with a readable count pass both reads, so the last test is the one that keeps
    // null from the box.
    if (read_lua_object<cc::Vec3>(L, 2, "cc.Vec3", &points) && read_lua_int32(L, 3, &count) && points)
        self->updateMinMax(points, count);
    return 0;
}

// box:containPoint(point) -> boolean; nothing when the point does not read
int lua_cc_3d_AABB_containPoint(lua_State* L)
{
    cc::AABB* self = aabb_self(L, "cc.AABB:containPoint");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.AABB:containPoint", argc, 1);
    cc::Vec3 point;
    // Returning no value differs from returning false: a condition treats both as false, but only
    // false means that the point was tested and lies outside.
    if (!read_lua_vec3(L, 2, &point))
        return 0;
    tolua_pushboolean(L, self->containPoint(point));
    return 1;
}

// ---- cc.OBB ----------------------------------------------------------------

cc::OBB* obb_self(lua_State* L, const char* message) { return bindings::checked_self<cc::OBB>(L, kOBB, message); }

// cc.OBB:new() | (cc.AABB) | (points, count) -> cc.OBB. Points are a cc.Vec3
// object, of which only nil reads: that form is refused rather than fitting
// a box to no points.
int lua_cc_3d_OBB_constructor(lua_State* L)
{
    // The forms are tried by argument count, none, one or two, and whatever fits none of them
    // reaches the error at the end.
    const int argc = argc_of(L);
    if (argc == 0)
        return push_owned(L, new cc::OBB(), kOBB);
    cc::AABB* box = nullptr;
    // Nil reads successfully as a null box, so the pointer is tested as well before it is
    // dereferenced. The new value is built from the box and keeps no tie to the Lua object passed
    // in.
    if (argc == 1 && read_lua_object<cc::AABB>(L, 2, kAABB, &box) && box)
        return push_owned(L, new cc::OBB(*box), kOBB);
    cc::Vec3* points = nullptr;
    int count = 0;
    if (argc == 2 && read_lua_object<cc::Vec3>(L, 2, "cc.Vec3", &points) && read_lua_int32(L, 3, &count) && points)
        return push_owned(L, new cc::OBB(points, count), kOBB);
    return wrong_count(L, kWrongCountInstance, "cc.OBB:OBB", argc, 2);
}

// box:reset() -> box
int lua_cc_3d_OBB_reset(lua_State* L)
{
    cc::OBB* self = obb_self(L, "cc.OBB:reset");
    const int argc = argc_of(L);
    if (argc != 0)
        return wrong_count(L, kWrongCountInstance, "cc.OBB:reset", argc, 0);
    self->reset();
    // As with the other box class, the object is left alone on the stack and returned for
    // chaining.
    lua_settop(L, 1);
    return 1;
}

// box:set(center, xAxis, yAxis, zAxis, extents) -> nothing
int lua_cc_3d_OBB_set(lua_State* L)
{
    cc::OBB* self = obb_self(L, "cc.OBB:set");
    const int argc = argc_of(L);
    if (argc != 5)
        return wrong_count(L, kWrongCountInstance, "cc.OBB:set", argc, 5);
    cc::Vec3 v[5];
    // Index i reads stack position 2 + i, so v[0] is the centre from position 2 and v[4] the
    // extents from position 6. The box is set only after all five have read; one failure leaves it
    // unchanged.
    for (int i = 0; i < 5; ++i)
        if (!read_lua_vec3(L, 2 + i, &v[i]))
            return 0;
    self->set(v[0], v[1], v[2], v[3], v[4]);
    return 0;
}

// box:transform(matrix) -> nothing
int lua_cc_3d_OBB_transform(lua_State* L)
{
    cc::OBB* self = obb_self(L, "cc.OBB:transform");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.OBB:transform", argc, 1);
    cc::Mat4 mat;
    // The transform happens in place, and only with a matrix that reads.
    if (read_lua_mat4(L, 2, &mat))
        self->transform(mat);
    return 0;
}

// box:containPoint(point) -> boolean
int lua_cc_3d_OBB_containPoint(lua_State* L)
{
    cc::OBB* self = obb_self(L, "cc.OBB:containPoint");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.OBB:containPoint", argc, 1);
    cc::Vec3 point;
    // An unreadable point gives no value at all, not false.
    if (!read_lua_vec3(L, 2, &point))
        return 0;
    tolua_pushboolean(L, self->containPoint(point));
    return 1;
}

// box:intersects(other) -> boolean; nothing when the other box does not read
int lua_cc_3d_OBB_intersects(lua_State* L)
{
    cc::OBB* self = obb_self(L, "cc.OBB:intersects");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.OBB:intersects", argc, 1);
    cc::OBB* other = nullptr;
    // Nil would pass the read with a null box, so the second test has to come before the
    // dereference below.
    if (!read_lua_object<cc::OBB>(L, 2, kOBB, &other) || !other)
        return 0;
    tolua_pushboolean(L, self->intersects(*other));
    return 1;
}

// box:getCorners(table) -> table. Entry k of the result starts as entry k of
// the table (nil as the zero vector); the box writes its eight corners over
// entries 1 to 8. A table of fewer than eight entries gives all eight.
int lua_cc_3d_OBB_getCorners(lua_State* L)
{
    cc::OBB* self = obb_self(L, "cc.OBB:getCorners");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.OBB:getCorners", argc, 1);
    // An argument that is no table counts as length 0, so it raises the same error as an empty
    // table.
    const int n = lua_istable(L, 2) ? static_cast<int>(lua_objlen(L, 2)) : 0;
    if (n == 0)
        return luaL_error(L, bindings::kEmptyTable);
    std::vector<cc::Vec3> corners;
    // A failed allocation is turned into a Lua error here, so that no C++ exception leaves the
    // function through the Lua call.
    try {
        // The box writes eight corners whatever the table's length, so the buffer never has fewer
        // than eight. A table of 3 gives 8 entries; a table of 10 gives 10, of which 9 and 10 keep
        // the script's own vectors.
        corners.resize(std::max(n, 8));
    } catch (const std::bad_alloc&) {
        return luaL_error(L, bindings::kAllocateFailed, "cc::Vec3 array", "lua_cc_3d_OBB_getCorners");
    }
    for (int k = 1; k <= n; ++k) {
        lua_rawgeti(L, 2, k);
        // The new elements start as zero vectors, so a nil entry needs no work; the pop below then
        // runs for nil and vector alike and keeps the stack level through the loop.
        if (!lua_isnil(L, -1))
            read_lua_vec3(L, lua_gettop(L), &corners[k - 1]);
        lua_pop(L, 1);
    }
    // This comes after the copy loop, so the corners win over whatever the script had in entries 1
    // to 8.
    self->getCorners(corners.data());
    // The result is a new table; the one passed in is only read.
    lua_createtable(L, static_cast<int>(corners.size()), 0);
    for (size_t k = 0; k < corners.size(); ++k) {
        push_lua_vec3(L, corners[k]);
        // lua_rawseti pops the vector, which leaves the result table on top for the next round.
        // Lua arrays count from 1, hence k + 1.
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
    return 1;
}

// ---- cc.Ray ----------------------------------------------------------------

cc::Ray* ray_self(lua_State* L, const char* message) { return bindings::checked_self<cc::Ray>(L, kRay, message); }

// cc.Ray:new() | (origin, direction) -> cc.Ray
int lua_cc_3d_Ray_constructor(lua_State* L)
{
    const int argc = argc_of(L);
    cc::Vec3 origin, direction;
    // With no arguments the ray is the class's default one. Otherwise origin and direction must
    // both read, or the call ends in the count error below.
    if (argc == 0)
        return push_owned(L, new cc::Ray(), kRay);
    if (argc == 2 && read_lua_vec3(L, 2, &origin) && read_lua_vec3(L, 3, &direction))
        return push_owned(L, new cc::Ray(origin, direction), kRay);
    return wrong_count(L, kWrongCountInstance, "cc.Ray:Ray", argc, 0);
}

// ray:set(origin, direction) -> nothing
int lua_cc_3d_Ray_set(lua_State* L)
{
    cc::Ray* self = ray_self(L, "cc.Ray:set");
    const int argc = argc_of(L);
    if (argc != 2)
        return wrong_count(L, kWrongCountInstance, "cc.Ray:set", argc, 2);
    cc::Vec3 origin, direction;
    // The ray changes only when both vectors read, so origin and direction stay a matching pair.
    if (read_lua_vec3(L, 2, &origin) && read_lua_vec3(L, 3, &direction))
        self->set(origin, direction);
    return 0;
}

// ray:transform(matrix) -> nothing
int lua_cc_3d_Ray_transform(lua_State* L)
{
    cc::Ray* self = ray_self(L, "cc.Ray:transform");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.Ray:transform", argc, 1);
    cc::Mat4 mat;
    // The ray is transformed in place; without a readable matrix it stays as it was.
    if (read_lua_mat4(L, 2, &mat))
        self->transform(mat);
    return 0;
}

// ray:intersects(obb) -> hit (boolean), distance (number, 0 for a miss)
int lua_cc_3d_Ray_intersects(lua_State* L)
{
    cc::Ray* self = ray_self(L, "cc.Ray:intersects");
    const int argc = argc_of(L);
    if (argc != 1)
        return wrong_count(L, kWrongCountInstance, "cc.Ray:intersects", argc, 1);
    cc::OBB* box = nullptr;
    // Without a readable box the call returns nothing, so both results are nil in the script,
    // unlike a miss, which gives false and 0.
    if (!read_lua_object<cc::OBB>(L, 2, kOBB, &box) || !box)
        return 0;
    float distance = 0.0f;
    const bool hit = self->intersects(*box, &distance);
    tolua_pushboolean(L, hit);
    // The distance is forced to 0 on a miss whatever the test left in the variable. A script
    // should look at the first result, since 0 alone does not tell a miss from a hit at distance
    // 0.
    tolua_pushnumber(L, hit ? distance : 0.0f);
    return 2;
}

} // namespace

void bind_3d_value_classes(lua_State* L)
{
    if (!L)
        return;
    // The 0 states the expected change in stack height: registration must leave the stack as it
    // was, so each tolua_beginmodule here needs its tolua_endmodule.
    bindings::StackCheck check(L, 0);
    // The order matters: tolua_open sets up the library's tables, tolua_module finds or creates
    // cc, and tolua_beginmodule puts cc on top of the stack, where register_value_class expects
    // it. An existing cc table is kept, so these classes join what is already there.
    tolua_open(L);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");

    // The null pair ends the list, so new methods go above it.
    const luaL_Reg aabb[] = {{"new", lua_cc_3d_AABB_constructor},
                             {"reset", lua_cc_3d_AABB_reset},
                             {"set", lua_cc_3d_AABB_set},
                             {"transform", lua_cc_3d_AABB_transform},
                             {"getCenter", lua_cc_3d_AABB_getCenter},
                             {"isEmpty", lua_cc_3d_AABB_isEmpty},
                             {"getCorners", lua_cc_3d_AABB_getCorners},
                             {"updateMinMax", lua_cc_3d_AABB_updateMinMax},
                             {"containPoint", lua_cc_3d_AABB_containPoint},
                             {nullptr, nullptr}};
    // Each variable gets its own getter and setter, made at compile time from the class, the type
    // name and the member pointer. The type name must be the one of the class being registered, as
    // self is checked against it.
    register_value_class<cc::AABB>(
        L, "AABB", kAABB, aabb,
        {{"_min", {get_vec3<cc::AABB, kAABB, &cc::AABB::_min>, set_vec3<cc::AABB, kAABB, &cc::AABB::_min>}},
         {"_max", {get_vec3<cc::AABB, kAABB, &cc::AABB::_max>, set_vec3<cc::AABB, kAABB, &cc::AABB::_max>}}});

    const luaL_Reg obb[] = {{"new", lua_cc_3d_OBB_constructor},
                            {"reset", lua_cc_3d_OBB_reset},
                            {"set", lua_cc_3d_OBB_set},
                            {"transform", lua_cc_3d_OBB_transform},
                            {"containPoint", lua_cc_3d_OBB_containPoint},
                            {"intersects", lua_cc_3d_OBB_intersects},
                            {"getCorners", lua_cc_3d_OBB_getCorners},
                            {nullptr, nullptr}};
    // The five variables are the same vectors that set takes together; assigning one of them
    // writes that member alone.
    register_value_class<cc::OBB>(
        L, "OBB", kOBB, obb,
        {{"_center", {get_vec3<cc::OBB, kOBB, &cc::OBB::_center>, set_vec3<cc::OBB, kOBB, &cc::OBB::_center>}},
         {"_xAxis", {get_vec3<cc::OBB, kOBB, &cc::OBB::_xAxis>, set_vec3<cc::OBB, kOBB, &cc::OBB::_xAxis>}},
         {"_yAxis", {get_vec3<cc::OBB, kOBB, &cc::OBB::_yAxis>, set_vec3<cc::OBB, kOBB, &cc::OBB::_yAxis>}},
         {"_zAxis", {get_vec3<cc::OBB, kOBB, &cc::OBB::_zAxis>, set_vec3<cc::OBB, kOBB, &cc::OBB::_zAxis>}},
         {"_extents",
          {get_vec3<cc::OBB, kOBB, &cc::OBB::_extents>, set_vec3<cc::OBB, kOBB, &cc::OBB::_extents>}}});

    const luaL_Reg ray[] = {{"new", lua_cc_3d_Ray_constructor},
                            {"set", lua_cc_3d_Ray_set},
                            {"transform", lua_cc_3d_Ray_transform},
                            {"intersects", lua_cc_3d_Ray_intersects},
                            {nullptr, nullptr}};
    // The ray is registered under the short name inside cc, while kRay carries the full type name
    // used for checks on self.
    register_value_class<cc::Ray>(
        L, "Ray", kRay, ray,
        {{"_origin", {get_vec3<cc::Ray, kRay, &cc::Ray::_origin>, set_vec3<cc::Ray, kRay, &cc::Ray::_origin>}},
         {"_direction",
          {get_vec3<cc::Ray, kRay, &cc::Ray::_direction>, set_vec3<cc::Ray, kRay, &cc::Ray::_direction>}}});

    // Takes cc off the stack again, which balances the tolua_beginmodule above.
    tolua_endmodule(L);
}
