// cc.Node's geometry in the forms scripts use besides the generated ones:
// the position as two results, anchor and size as a table or two numbers,
// the additional transform as an affine table or 16 numbers, the rotation as
// a quaternion table.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include "2d/Node.h"
#include "LuaScalarConversions.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"

namespace {

const char* const kNodeType = "cc.Node";

// node:getPosition([x, y]) -> x, y (the arguments are only initial values)
int lua_cc_Node_getPosition(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Node>(L, kNodeType, "cc.Node:getPosition");
    const int argc = lua_gettop(L) - 1;
    if (argc > 2)
        return bindings::wrong_count(L, bindings::kWrongCountNodeFunction, "cc.Node:getPosition", argc, 0);
    float x = argc >= 1 ? static_cast<float>(tolua_tonumber(L, 2, 0)) : 0.0f;
    float y = argc >= 2 ? static_cast<float>(tolua_tonumber(L, 3, 0)) : 0.0f;
    self->getPosition(&x, &y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

// A vec2-like value from a table at 2 or two numbers at 2 and 3; false when
// it does not read (the binding then returns nothing).
template <class Value, bool (*readTable)(lua_State*, int, Value*, const char*)>
bool readPairArgument(lua_State* L, int argc, Value& out, float Value::*first, float Value::*second)
{
    if (argc == 1)
        return readTable(L, 2, &out, "");
    double a = 0, b = 0;
    if (!read_lua_number(L, 2, &a) || !read_lua_number(L, 3, &b))
        return false;
    out.*first = static_cast<float>(a);
    out.*second = static_cast<float>(b);
    return true;
}

// node:setAnchorPoint({x, y} | x, y) -> node
int lua_cc_Node_setAnchorPoint(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Node>(L, kNodeType, "cc.Node:setAnchorPoint");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Node:setAnchorPoint", argc, 1);
    cc::Vec2 anchor;
    if (!readPairArgument<cc::Vec2, read_lua_vec2>(L, argc, anchor, &cc::Vec2::x, &cc::Vec2::y))
        return 0;
    self->setAnchorPoint(anchor);
    lua_settop(L, 1);
    return 1;
}

// node:setContentSize({width, height} | width, height) -> node
int lua_cc_Node_setContentSize(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Node>(L, kNodeType, "cc.Node:setContentSize");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Node:setContentSize", argc, 1);
    cc::Size size;
    if (!readPairArgument<cc::Size, read_lua_size>(L, argc, size, &cc::Size::width, &cc::Size::height))
        return 0;
    self->setContentSize(size);
    lua_settop(L, 1);
    return 1;
}

// node:setAdditionalTransform(affine table | 16 numbers) -> node
int lua_cc_Node_setAdditionalTransform(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Node>(L, kNodeType, "cc.Node:setAdditionalTransform");
    const int argc = lua_gettop(L) - 1;
    if (argc == 1) {
        cc::AffineTransform affine;
        cc::Mat4 matrix;
        if (read_lua_affine_transform(L, 2, &affine, "cc.Node:setAdditionalTransform")) {
            self->setAdditionalTransform(affine);
            lua_settop(L, 1);
            return 1;
        }
        if (read_lua_mat4(L, 2, &matrix, "cc.Node:setAdditionalTransform")) {
            self->setAdditionalTransform(&matrix);
            lua_settop(L, 1);
            return 1;
        }
    }
    return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Node:setAdditionalTransform", argc, 1);
}

// node:setRotationQuat({x, y, z, w}) -> node
int lua_cc_Node_setRotationQuat(lua_State* L)
{
    auto* self = bindings::checked_self<cc::Node>(L, kNodeType, "cc.Node:setRotationQuat");
    const int argc = lua_gettop(L) - 1;
    cc::Quaternion rotation;
    if (argc != 1 || !read_lua_quaternion(L, 2, &rotation, "cc.Node:setRotationQuat"))
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.Node:setRotationQuat", argc, 1);
    self->setRotationQuat(rotation);
    lua_settop(L, 1);
    return 1;
}

const luaL_Reg kNodeFunctions[] = {
    {"getPosition", lua_cc_Node_getPosition},
    {"setContentSize", lua_cc_Node_setContentSize},
    {"setAnchorPoint", lua_cc_Node_setAnchorPoint},
    {"setAdditionalTransform", lua_cc_Node_setAdditionalTransform},
    {"setRotationQuat", lua_cc_Node_setRotationQuat},
    {nullptr, nullptr},
};

} // namespace

void lua_cc_Node_geometry_extend(lua_State* L)
{
    bind_class_extras(L, kNodeType, kNodeFunctions);
}
