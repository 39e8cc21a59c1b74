// cc.GLProgram and cc.GLProgramState: shader operations scripts that write
// their own shaders need beyond the generated ones. Uniform arrays come as
// flat Lua arrays; their count is capped by the array's length, so a large
// count never allocates more than the script gave. An attribute offset is
// an offset into the bound array buffer (the program state applies it only
// with a buffer bound), never an address.
#include "lua_cc_manual.h"

#include <tolua++.h>

#include <algorithm>
#include <new>
#include <type_traits>
#include <vector>

#include "LuaBasicConversions.h"
#include "LuaNumberRules.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"

namespace {

// Adds shader methods to two Lua classes by pairing each class name below with a luaL_Reg table. A
// binding finds its receiver or class table at stack index 1, so argc is lua_gettop minus one and
// the first script argument sits at index 2. Bindings with a receiver check it before the argument
// count, then convert the arguments and call the engine. The templates describe and uniform_array
// hold the shared bodies, and thin wrappers choose the engine member at compile time. Setters that
// chain cut the stack back to the receiver and return it.
const char* const kProgram = "cc.GLProgram";
const char* const kState = "cc.GLProgramState";

// GLProgram:create(vertex file, fragment file)
int lua_cc_GLProgram_create(lua_State* L)
{
    // A colon call puts the class table at index 1, so two file names give a top of 3 and an argc
    // of 2.
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountNamed, "cc.GLProgram:create", argc, 2);
    std::string vertex, fragment;
    read_lua_string(L, 2, &vertex);
    read_lua_string(L, 3, &fragment);
    auto* program = new cc::GLProgram();
    // The reference that comes with new is handed to the autorelease pool, so no release is
    // written here. The program outlives the pool's next drain only if something else retains it.
    program->autorelease();
    program->initWithFilenames(vertex, fragment);
    bindings::push_object(L, kProgram, program);
    return 1;
}

int lua_cc_GLProgram_getProgram(lua_State* L)
{
    auto* self = bindings::checked_self<cc::GLProgram>(L, kProgram, "cc.GLProgram:getProgram");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountLine, "cc.GLProgram:getProgram", argc, 0);
    lua_pushnumber(L, self->getProgram());
    return 1;
}

// program:setUniformLocationF32(location, f1 [, f2 [, f3 [, f4]]])
int lua_cc_GLProgram_setUniformLocationF32(lua_State* L)
{
    auto* self = bindings::checked_self<cc::GLProgram>(L, kProgram, "cc.GLProgram:setUniformLocationF32");
    const int argc = lua_gettop(L) - 1;
    // The count covers the location plus one to four floats. The upper bound also protects f,
    // which has room for exactly four values.
    if (argc < 2 || argc > 5)
        return bindings::wrong_count(L, bindings::kWrongCountIndented, "cc.GLProgram:setUniformLocationF32", argc, 2);
    const int location = lua_number_to_int(tolua_tonumber(L, 2, 0));
    float f[4];
    // The floats start at index 3, after the receiver and the location. With argc 4 the loop reads
    // indices 3, 4 and 5 into f[0] to f[2] and leaves f[3] unset.
    for (int i = 0; i < argc - 1; ++i)
        f[i] = static_cast<float>(tolua_tonumber(L, 3 + i, 0));
    // Each case passes on just the argc - 1 floats filled above, so an unset slot of f is not
    // read. After the count check, default can only mean argc 5.
    switch (argc) {
    case 2: self->setUniformLocationWith1f(location, f[0]); break;
    case 3: self->setUniformLocationWith2f(location, f[0], f[1]); break;
    case 4: self->setUniformLocationWith3f(location, f[0], f[1], f[2]); break;
    default: self->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]); break;
    }
    return 0;
}

// The description table of a named record, nil when there is none, no
// result when the name does not read.
template <class Record, Record* (cc::GLProgram::*get)(const std::string&), void (*push)(lua_State*, const Record&)>
int describe(lua_State* L, const char* message)
{
    auto* self = bindings::checked_self<cc::GLProgram>(L, kProgram, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    std::string name;
    if (!read_lua_string(L, 2, &name))
        return 0;
    // get and push are template arguments, which lets uniforms and vertex attributes share this
    // body. The record is only borrowed for the push and is not freed here.
    if (Record* record = (self->*get)(name))
        push(L, *record);
    else
        lua_pushnil(L);
    return 1;
}

int lua_cc_GLProgram_getUniform(lua_State* L)
{
    return describe<cc::Uniform, &cc::GLProgram::getUniform, push_lua_uniform>(L, "cc.GLProgram:getUniform");
}

int lua_cc_GLProgram_getVertexAttrib(lua_State* L)
{
    return describe<cc::VertexAttrib, &cc::GLProgram::getVertexAttrib, push_lua_vertex_attrib>(
        L, "cc.GLProgram:getVertexAttrib");
}

// program:setUniformLocationWith...v(location, values, count): `per`
// numbers an element, read from the flat array; the count is capped by the
// elements the array holds (a partial last element reads its gaps as 0).
template <class T, int per, void (cc::GLProgram::*set)(int, const T*, unsigned int)>
int uniform_array(lua_State* L, const char* message, const char* binding, const char* kind)
{
    auto* self = bindings::checked_self<cc::GLProgram>(L, kProgram, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 3);
    int location = 0;
    unsigned int count = 0;
    // An unreadable location or count raises a Lua error rather than returning quietly. luaL_error
    // does not return, so these reads come before the vector is built.
    if (!read_lua_int32(L, 2, &location) || !read_lua_uint32(L, 4, &count))
        return luaL_error(L, bindings::kParseParamsError, binding);
    // Anything but a table counts as length 0. The count then drops to 0, no uniform is set, and
    // the script still gets its receiver back.
    const size_t length = lua_istable(L, 3) ? lua_objlen(L, 3) : 0;
    // The division rounds up so that a partial last element is kept. With per 4, 10 numbers and a
    // count of 1000, (10 + 3) / 4 gives 3 elements. The minimum is taken in size_t and cannot
    // exceed the requested count, so the cast back loses nothing.
    count = static_cast<unsigned int>(std::min<size_t>(count, (length + per - 1) / per));
    std::vector<T> values;
    try {
        // The vector is sized in numbers, not elements: 3 elements of 4 make 12 values. The cast
        // comes before the multiplication so that the product is formed in size_t.
        values.resize(static_cast<size_t>(count) * per);
    } catch (const std::bad_alloc&) {
        return luaL_error(L, bindings::kAllocateFailed, kind, binding);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // Lua arrays start at 1, hence i + 1. The default of 0 fills the gaps: in the example of
        // 10 numbers, indices 11 and 12 read as 0.
        const lua_Number number = tolua_tofieldnumber(L, 3, static_cast<int>(i + 1), 0);
        // The branch is chosen at compile time from T, so integer uniforms take the integer
        // conversion and matrices the float one.
        if constexpr (std::is_same_v<T, int>)
            values[i] = lua_number_to_int(number);
        else
            values[i] = lua_number_to_float(number);
    }
    // An empty vector may have a null data pointer, so the setter is skipped. It receives the
    // number of elements, not the number of values.
    if (count > 0)
        (self->*set)(location, values.data(), count);
    lua_settop(L, 1);
    return 1;
}

// The method name is used as a member pointer, in the message and in the name of the generated
// function. These stay in step with each other, but the entries in kProgramFunctions are written
// by hand and must be changed with them.
#define DORVANE_UNIFORM_ARRAY(method, type, per, kind)                                                          \
    int lua_cc_GLProgram_##method(lua_State* L)                                                                \
    {                                                                                                          \
        return uniform_array<type, per, &cc::GLProgram::method>(L, "cc.GLProgram:" #method,                    \
                                                                "lua_cc_GLProgram_" #method, kind);            \
    }

// The third argument is how many numbers make one element: the vector length here, and rows times
// columns for the matrices below, such as 9 for a 3 by 3. It must fit the setter, which reads
// count times that many values. The last argument only appears in the allocation error.
DORVANE_UNIFORM_ARRAY(setUniformLocationWith2iv, int, 2, "intArray")
DORVANE_UNIFORM_ARRAY(setUniformLocationWith3iv, int, 3, "intArray")
DORVANE_UNIFORM_ARRAY(setUniformLocationWith4iv, int, 4, "intArray")
DORVANE_UNIFORM_ARRAY(setUniformLocationWithMatrix2fv, float, 4, "matrixArry")
DORVANE_UNIFORM_ARRAY(setUniformLocationWithMatrix3fv, float, 9, "matrixArry")
DORVANE_UNIFORM_ARRAY(setUniformLocationWithMatrix4fv, float, 16, "matrixArry")

#undef DORVANE_UNIFORM_ARRAY

// state:setVertexAttribPointer(name, size, type, normalized, stride, offset)
int lua_cc_GLProgramState_setVertexAttribPointer(lua_State* L)
{
    auto* self = bindings::checked_self<cc::GLProgramState>(L, kState, "cc.GLProgramState:setVertexAttribPointer");
    const int argc = lua_gettop(L) - 1;
    if (argc != 6)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "cc.GLProgramState:setVertexAttribPointer",
                                     argc, 6);
    std::string name;
    int size = 0, stride = 0;
    unsigned int type = 0;
    bool normalized = false;
    long offset = 0;
    // The single & is not short-circuiting, so all six reads run even after one has failed. Each
    // writes its own variable, so their order does not matter.
    const bool ok = read_lua_string(L, 2, &name) & read_lua_int32(L, 3, &size) & read_lua_uint32(L, 4, &type) &
                    read_lua_bool(L, 5, &normalized) & read_lua_int32(L, 6, &stride) & read_lua_long(L, 7, &offset);
    // One unreadable argument is enough to leave the program state untouched, and the script gets
    // no result instead of the receiver.
    if (!ok)
        return 0;
    self->setVertexAttribPointer(name, size, type, normalized, stride, static_cast<intptr_t>(offset));
    lua_settop(L, 1);
    return 1;
}

// The strings are the names scripts call, and the null pair marks the end of the list, so new
// entries go above it.
const luaL_Reg kProgramFunctions[] = {
    {"create", lua_cc_GLProgram_create},
    {"getProgram", lua_cc_GLProgram_getProgram},
    {"setUniformLocationF32", lua_cc_GLProgram_setUniformLocationF32},
    {"getUniform", lua_cc_GLProgram_getUniform},
    {"setUniformLocationWith2iv", lua_cc_GLProgram_setUniformLocationWith2iv},
    {"setUniformLocationWith3iv", lua_cc_GLProgram_setUniformLocationWith3iv},
    {"setUniformLocationWith4iv", lua_cc_GLProgram_setUniformLocationWith4iv},
    {"setUniformLocationWithMatrix2fv", lua_cc_GLProgram_setUniformLocationWithMatrix2fv},
    {"setUniformLocationWithMatrix3fv", lua_cc_GLProgram_setUniformLocationWithMatrix3fv},
    {"setUniformLocationWithMatrix4fv", lua_cc_GLProgram_setUniformLocationWithMatrix4fv},
    {"getVertexAttrib", lua_cc_GLProgram_getVertexAttrib},
    {nullptr, nullptr},
};

const luaL_Reg kStateFunctions[] = {
    {"setVertexAttribPointer", lua_cc_GLProgramState_setVertexAttribPointer},
    {nullptr, nullptr},
};

} // namespace

// The bindings sit in an unnamed namespace, so other files reach them only through this function
// and the next.
void lua_cc_GLProgram_extend(lua_State* L) { bind_class_extras(L, kProgram, kProgramFunctions); }

void lua_cc_GLProgramState_extend(lua_State* L) { bind_class_extras(L, kState, kStateFunctions); }
