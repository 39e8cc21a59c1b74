// The global matrix functions and the table cc.utils. Matrices are arrays of
// 16 numbers, vectors and quaternions tables keyed x, y, z (and w). A
// function that cannot read an argument returns nothing and raises nothing.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include <string>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/Utils.h"
#include "LuaEngine.h"
#include "LuaObjectConversions.h"
#include "LuaStack.h"
#include "LuaStructConversions.h"
#include "lua_binding_support.h"
#include "math/Mat4.h"
#include "tolua_refid.h"

namespace {

// The matrix functions are plain globals without a self, so their arguments start at index 1. The
// table is read into a local matrix and the result pushed as a new value; the script's own table
// is not written.
int mat4_getInversed(lua_State* L)
{
    cc::Mat4 matrix;
    if (!read_lua_mat4(L, 1, &matrix, "mat4_getInversed"))
        return 0;
    push_lua_mat4(L, matrix.getInversed());
    return 1;
}

int mat4_multiply(lua_State* L)
{
    cc::Mat4 a, b;
    // The product is a * b in argument order, which matters because matrix multiplication does not
    // commute. Further arguments are ignored, as there is no count test.
    if (!read_lua_mat4(L, 1, &a, "mat4_multiply") || !read_lua_mat4(L, 2, &b, "mat4_multiply"))
        return 0;
    push_lua_mat4(L, a * b);
    return 1;
}

int mat4_translate(lua_State* L)
{
    cc::Mat4 matrix;
    cc::Vec3 offset;
    // Exactly two arguments are accepted. The count is tested first, so a wrong call is turned
    // away before anything is read.
    if (lua_gettop(L) != 2 || !read_lua_mat4(L, 1, &matrix, "mat4_translate")
        || !read_lua_vec3(L, 2, &offset, "mat4_translate"))
        return 0;
    // Changes the local copy, so a script has to use the returned matrix: m = mat4_translate(m,
    // offset).
    matrix.translate(offset);
    push_lua_mat4(L, matrix);
    return 1;
}

int mat4_setIdentity(lua_State* L)
{
    cc::Mat4 matrix;
    // The argument must read as a matrix although its numbers have no effect on the result.
    if (lua_gettop(L) != 1 || !read_lua_mat4(L, 1, &matrix, "mat4_setIdentity"))
        return 0;
    matrix.setIdentity();
    push_lua_mat4(L, matrix);
    return 1;
}

int mat4_createRotationZ(lua_State* L)
{
    cc::Mat4 matrix;
    if (lua_gettop(L) != 2 || !read_lua_mat4(L, 1, &matrix, "mat4_createRotationZ"))
        return 0;
    // The matrix just read serves as the destination. The angle goes through lua_tonumber, so a
    // value that is no number counts as 0 and does not refuse the call.
    cc::Mat4::createRotationZ(static_cast<float>(lua_tonumber(L, 2)), &matrix);
    push_lua_mat4(L, matrix);
    return 1;
}

int mat4_createTranslation(lua_State* L)
{
    cc::Mat4 matrix;
    // The count alone chooses the form: one argument is a vector table, three are x, y and z. Two
    // arguments fit neither and return nothing.
    const int argc = lua_gettop(L);
    if (argc == 1) {
        cc::Vec3 translation;
        if (!read_lua_vec3(L, 1, &translation, "mat4_createTranslation"))
            return 0;
        cc::Mat4::createTranslation(translation, &matrix);
    } else if (argc == 3) {
        // Values that are not numbers become 0 here: (1, {}, 3) gives a translation by (1, 0, 3).
        // The table form, by contrast, returns nothing when its read fails.
        cc::Mat4::createTranslation(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                                    static_cast<float>(lua_tonumber(L, 3)), &matrix);
    } else {
        return 0;
    }
    push_lua_mat4(L, matrix);
    return 1;
}

int mat4_createRotation(lua_State* L)
{
    cc::Mat4 matrix;
    // One argument is read as a quaternion, two as an axis and an angle. A quaternion followed by
    // a second argument would therefore be read as an axis.
    const int argc = lua_gettop(L);
    if (argc == 1) {
        cc::Quaternion rotation;
        if (!read_lua_quaternion(L, 1, &rotation, "mat4_createRotation"))
            return 0;
        cc::Mat4::createRotation(rotation, &matrix);
    } else if (argc == 2) {
        cc::Vec3 axis;
        if (!read_lua_vec3(L, 1, &axis, "mat4_createRotation"))
            return 0;
        cc::Mat4::createRotation(axis, static_cast<float>(tolua_tonumber(L, 2, 0)), &matrix);
    } else {
        return 0;
    }
    push_lua_mat4(L, matrix);
    return 1;
}

int mat4_transformVector(lua_State* L)
{
    const int argc = lua_gettop(L);
    cc::Mat4 matrix;
    // The vector form returns a table with x, y, z and w. A third argument is let through but not
    // read.
    if (argc == 2 || argc == 3) {
        cc::Vec4 vector, result;
        if (!read_lua_mat4(L, 1, &matrix, "mat4_transformVector")
            || !read_lua_vec4(L, 2, &vector, "mat4_transformVector"))
            return 0;
        matrix.transformVector(vector, &result);
        push_lua_vec4(L, result);
        return 1;
    }
    // The loose form takes the matrix and then x, y, z and w as numbers, and returns a table
    // without w. A sixth argument is let through unread; four arguments match no form.
    if (argc == 5 || argc == 6) {
        if (!read_lua_mat4(L, 1, &matrix, "mat4_transformVector"))
            return 0;
        cc::Vec3 result;
        matrix.transformVector(static_cast<float>(tolua_tonumber(L, 2, 0)), static_cast<float>(tolua_tonumber(L, 3, 0)),
                               static_cast<float>(tolua_tonumber(L, 4, 0)), static_cast<float>(tolua_tonumber(L, 5, 0)),
                               &result);
        push_lua_vec3(L, result);
        return 1;
    }
    return 0;
}

// A part is requested when its position holds anything but nil (an absent
// position counts); a requested part must read as its type.
int mat4_decompose(lua_State* L)
{
    cc::Mat4 matrix;
    if (!read_lua_mat4(L, 1, &matrix, "mat4_decompose"))
        return 0;
    // lua_isnil is false for a position beyond the top, so parts must be declined with an explicit
    // nil. mat4_decompose(m, nil, nil, {x=0, y=0, z=0}) asks for the translation alone.
    const bool wantScale = !lua_isnil(L, 2);
    const bool wantRotation = !lua_isnil(L, 3);
    const bool wantTranslation = !lua_isnil(L, 4);
    cc::Vec3 scale, translation;
    cc::Quaternion rotation;
    // The values read here just prove that the requested parts have the right type; decompose then
    // receives the same variables as destinations.
    if ((wantScale && !read_lua_vec3(L, 2, &scale, "mat4_decompose"))
        || (wantRotation && !read_lua_quaternion(L, 3, &rotation, "mat4_decompose"))
        || (wantTranslation && !read_lua_vec3(L, 4, &translation, "mat4_decompose")))
        return 0;
    if (!wantScale && !wantRotation && !wantTranslation)
        return 0;
    // A null pointer tells decompose to leave that part out.
    matrix.decompose(wantScale ? &scale : nullptr, wantRotation ? &rotation : nullptr,
                     wantTranslation ? &translation : nullptr);
    lua_newtable(L);
    lua_pushstring(L, "scale");
    // Storing nil under a key leaves it absent, so an unrequested part reads as nil in the result.
    // Something has to be pushed in either case, as lua_rawset takes a key and a value off the
    // stack.
    if (wantScale)
        push_lua_vec3(L, scale);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pushstring(L, "rotation");
    if (wantRotation)
        push_lua_quaternion(L, rotation);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pushstring(L, "translation");
    if (wantTranslation)
        push_lua_vec3(L, translation);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    return 1;
}

int vec3_cross(lua_State* L)
{
    const int argc = lua_gettop(L);
    if (argc != 2 && argc != 3)
        return 0;
    cc::Vec3 a, b, destination;
    if (!read_lua_vec3(L, 1, &a, "vec3_cross") || !read_lua_vec3(L, 2, &b, "vec3_cross"))
        return 0;
    // The third argument has to read as a vector but serves only as the destination, so both forms
    // give the same numbers: (1, 0, 0) and (0, 1, 0) yield (0, 0, 1). The script's third table is
    // not changed.
    if (argc == 3) {
        if (!read_lua_vec3(L, 3, &destination, "vec3_cross"))
            return 0;
        cc::Vec3::cross(a, b, &destination);
    } else {
        destination = cc::Vec3::cross(a, b);
    }
    push_lua_vec3(L, destination);
    return 1;
}

// Texts are read as strings or numbers; anything else is the empty text.
std::string textAt(lua_State* L, int index)
{
    size_t length = 0;
    // Passing the length keeps zero bytes inside the text. A number is converted to a string in
    // its stack slot, so 7 reads as "7".
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

// The node at index, or null when it holds no cc.Node.
cc::Node* nodeAt(lua_State* L, int index)
{
    cc::Node* node = nullptr;
    // A failed read and a null object are folded into one result, so the callers test a single
    // pointer.
    if (!read_lua_object(L, index, "cc.Node", &node, "cc.utils") || !node)
        return nullptr;
    return node;
}

// cc.utils:captureScreen(function, fileName): the function is called once
// with (succeeded, file) after the next frame is drawn, then released.
int lua_cc_utils_captureScreen(lua_State* L)
{
    // Called with a colon, so cc.utils is at index 1 and the function at 2. The id is captured by
    // the callback, which runs after this call has returned and its stack is gone.
    const int handler = refid_ref_function(L, 2);
    const std::string fileName = textAt(L, 3);
    cc::utils::captureScreen(
        [handler](bool succeeded, const std::string& file) {
            LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
            if (!stack)
                return;
            // Pushed in the order the handler receives them, and the 2 below must match the number
            // of pushes.
            stack->pushBoolean(succeeded);
            stack->pushString(file.c_str());
            stack->callHandler(handler, 2);
            // Released after the call, since the id must be valid while the handler runs. An id of
            // 0 has nothing to release.
            if (handler)
                LuaEngine::getInstance()->releaseHandler(handler);
        },
        fileName);
    return 0;
}

// cc.utils:findChildren(node, name) -> array of nodes.
int lua_cc_utils_findChildren(lua_State* L)
{
    cc::Node* node = nodeAt(L, 2);
    // Made before the node is tested, so a script that passes no valid node gets an empty table
    // and can loop over the result without a nil check.
    lua_newtable(L);
    if (!node)
        return 1;
    int key = 1;
    for (cc::Node* child : cc::utils::findChildren(*node, textAt(L, 3))) {
        if (!child)
            continue;
        push_lua_object(L, "cc.Node", child);
        // The key grows with stored nodes alone, so a skipped null leaves no hole in the array.
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// cc.utils.findChild(node, name) -> node or nil (a dot call).
int lua_cc_utils_findChild(lua_State* L)
{
    // With a dot call nothing precedes the node, so the indexes are one lower than in
    // findChildren. With a colon call index 1 would hold cc.utils.
    cc::Node* node = nodeAt(L, 1);
    push_lua_object(L, "cc.Node", node ? cc::utils::findChild(node, textAt(L, 2)) : nullptr);
    return 1;
}

int lua_cc_utils_getFileMD5Hash(lua_State* L)
{
    // An argument that is no text becomes the empty file name and is passed on like any other.
    bindings::push_string(L, cc::utils::getFileMD5Hash(textAt(L, 2)));
    return 1;
}

// The digest of every byte of the text, zero bytes included.
int lua_cc_utils_getDataMD5Hash(lua_State* L)
{
    const std::string text = textAt(L, 2);
    cc::Data data;
    // The size is taken from the string object and not from a search for the end, which is what
    // lets bytes after a zero count.
    data.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<ssize_t>(text.size()));
    bindings::push_string(L, cc::utils::getDataMD5Hash(data));
    return 1;
}

// cc.utils:createSpriteFromBase64(text) -> sprite or nil
int lua_cc_utils_createSpriteFromBase64(lua_State* L)
{
    const std::string text = textAt(L, 2);
    cc::log("lua.base64String:%s", text.c_str());
    // The text is passed as a C string, so it ends at its first zero byte, unlike the text in
    // getDataMD5Hash.
    push_lua_object(L, "cc.Sprite", cc::utils::createSpriteFromBase64(text.c_str()));
    return 1;
}

// The names become globals as written, so an entry here replaces a global of the same name.
const luaL_Reg kMathHelpers[] = {
    {"mat4_getInversed", mat4_getInversed},
    {"mat4_transformVector", mat4_transformVector},
    {"mat4_decompose", mat4_decompose},
    {"mat4_multiply", mat4_multiply},
    {"mat4_translate", mat4_translate},
    {"mat4_createRotationZ", mat4_createRotationZ},
    {"mat4_setIdentity", mat4_setIdentity},
    {"mat4_createTranslation", mat4_createTranslation},
    {"mat4_createRotation", mat4_createRotation},
    {"vec3_cross", vec3_cross},
    {nullptr, nullptr},
};

// All entries but findChild expect a colon call and read from index 2. A new function has to
// choose its indexes by the way scripts will call it.
const luaL_Reg kUtils[] = {
    {"captureScreen", lua_cc_utils_captureScreen},
    {"findChildren", lua_cc_utils_findChildren},
    {"findChild", lua_cc_utils_findChild},
    {"getFileMD5Hash", lua_cc_utils_getFileMD5Hash},
    {"getDataMD5Hash", lua_cc_utils_getDataMD5Hash},
    {"createSpriteFromBase64", lua_cc_utils_createSpriteFromBase64},
    {nullptr, nullptr},
};

} // namespace

int bind_cc_utils(lua_State* L)
{
    if (!L)
        return 0;
    tolua_open(L);
    // tolua_module and tolua_beginmodule work on the table at the top of the stack, so the globals
    // table is pushed to make cc a global.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // tolua_module keeps a table that already exists, so functions bound earlier in cc stay.
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils");
    for (const luaL_Reg* entry = kUtils; entry->name; ++entry)
        bindings::guarded_function(L, entry->name, entry->func);
    // The two calls close utils and then cc, and the pop removes the globals table. The three
    // together balance what was pushed above.
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_pop(L, 1);
    return 0;
}

int bind_math_helpers(lua_State* L)
{
    if (!L)
        return 0;
    for (const luaL_Reg* entry = kMathHelpers; entry->name; ++entry) {
        // Pushes the wrapped function, which lua_setglobal then pops, so the stack height is the
        // same after each entry.
        bindings::push_guarded(L, entry->func);
        lua_setglobal(L, entry->name);
    }
    return 0;
}
