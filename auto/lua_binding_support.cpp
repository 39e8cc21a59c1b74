// Error texts, receiver check and class registration of the generated
// binding family (see lua_binding_support.h).
#include "lua_binding_support.h"

#include <cstdio>
#include <cxxabi.h>
#include <exception>

#include "tolua_receiver.h"
#include "tolua_refid.h"

namespace bindings {

// Turns failures in bound functions into Lua errors and registers classes with their methods. The
// raising functions fill in one of the formats below and leave through luaL_error, tolua_error or
// lua_error, so control does not return to the binding. Guarded functions run through
// call_guarded, which leaves whatever they throw to raise_current_exception. Both registration
// entry points share register_any_class and differ only in whether the methods get that guard. The
// arguments at a raising call must match its format in order and type.
const char* const kWrongCountInstance = "%s has wrong number of arguments: %d, was expecting %d \n";
const char* const kWrongCountStatic = "%s has wrong number of arguments: %d, was expecting %d\n ";
const char* const kWrongCountBare = "%s has wrong number of arguments: %d, was expecting %d";
const char* const kWrongCountLine = "%s has wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountNodeFunction = "%s function in Node has wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountQuoted = "'%s' has wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountNamed = "%s wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountIn = "'%s' has wrong number of arguments in %s: %d, was expecting %d\n";
const char* const kErrorIn = "error in %s \n";
const char* const kWrongCountCreateWithFile =
    "'%s' function of SkeletonAnimation has wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountTextureCache = "%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountIndented = " %s has wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountFunctionOf = "'%s' function of %s has wrong number of arguments: %d, was expecting %d\n";
const char* const kInputNotATable = "input '%s' in function '%s' is not a table";
const char* const kWrongCountEditBox = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountProxy = "%s function of CCBProxy has wrong number of arguments: %d, was expecting %d\n";
const char* const kWrongCountProxySpaced = "%s function of CCBProxy  has wrong number of arguments: %d, was expecting %d\n";
const char* const kParseParamsError = "Parse params error in the %s";
const char* const kAllocateFailed = "Allocate %s in the %s failed!";
const char* const kInvalidArguments = "invalid arguments in function '%s'";
const char* const kInvalidInput = "invalid input in function '%s'\n";
const char* const kInvalidArgumentAt = "%d invalid arguments in function '%s'";
const char* const kInvalidSelf = "%s: self is not a valid %s object";
const char* const kFreedSelf =
    "%s: self is not a valid %s object (it was freed at the end of the frame it was made in: add it to a parent "
    "or retain() it)";
const char* const kFreedSelfWhy = "%s: self is not a valid %s object (%s)";
const char* const kForeignSelf = "%s: self is not a valid %s object (it is %s of another library)";
const char* const kUnknownException = "unknown C++ exception";
// The %lld here and the %X in the next two texts are C printf conversions that lua_pushfstring and
// luaL_error do not document, so these texts need a C formatter first.
const char* const kCountTooSmall = "%s\n     argument #%d is %lld; at least %lld expected.\n";
const char* const kUnknownPixelLayout = "%s\n     pixel format 0x%X with type 0x%X has no known size.\n";
const char* const kNoBufferBound = "%s\n     no buffer is bound to 0x%X.\n";
const char* const kErrorInFunction = "#ferror in function '%s'.";
const char* const kToluaInvalidSelf = "invalid 'self' in function '%s'";
const char* const kEmptyTable = "Table's len equal 0";
const char* const kAllocationFailed = "Allocate uint32_t array in the %s failed!";
const char* const kGidOutOfRange = "%s: element %d is not a gid of the layer's tile set";

int wrong_count(lua_State* L, const char* form, const char* message, int argc, int expected)
{
    // luaL_error puts the position of the calling Lua code, where known, before the text. The int
    // result only lets a binding write "return wrong_count(...)".
    return luaL_error(L, form, message, argc, expected);
}

int wrong_count_of(lua_State* L, const char* method, const char* className, int argc, int expected)
{
    return luaL_error(L, kWrongCountFunctionOf, method, className, argc, expected);
}

int error_in_function(lua_State* L, const char* function, tolua_Error* err)
{
    // Not pushed: the report names the types at the argument positions.
    char text[256];
    // The fixed part of the text takes 23 characters, so a function name of up to 232 fits in the
    // 256 bytes with the terminator; snprintf cuts a longer one.
    std::snprintf(text, sizeof text, kErrorInFunction, function);
    tolua_error(L, text, err);
    return 0;
}

int invalid_arguments(lua_State* L, const char* binding)
{
    // The text is built on the Lua stack, so Lua owns it and nothing needs freeing when the error
    // unwinds this frame. It does not begin with '#', so tolua_error does not consult the null
    // error record.
    lua_pushfstring(L, kInvalidArguments, binding);
    tolua_error(L, lua_tostring(L, -1), nullptr);
    return 0;
}

int invalid_input(lua_State* L, const char* binding)
{
    lua_pushfstring(L, kInvalidInput, binding);
    tolua_error(L, lua_tostring(L, -1), nullptr);
    return 0;
}

int tolua_invalid_self(lua_State* L, const char* function)
{
    lua_pushfstring(L, kToluaInvalidSelf, function);
    tolua_error(L, lua_tostring(L, -1), nullptr);
    return 0;
}

int invalid_argument_at(lua_State* L, int position, const char* binding)
{
    // The position comes first: 3 and "f" give "3 invalid arguments in function 'f'".
    lua_pushfstring(L, kInvalidArgumentAt, position, binding);
    tolua_error(L, lua_tostring(L, -1), nullptr);
    return 0;
}

int raise_current_exception(lua_State* L)
{
    std::string text;
    try {
        // Rethrowing recovers the type of the exception in flight. It needs an active handler;
        // without one, "throw;" ends the program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        // Copied because what() points into the exception object, while the text is used after
        // this handler has ended.
        text = error.what();
    } catch (void*) {
        throw;  // a Lua error
    } catch (abi::__forced_unwind&) {
        // Must stand before the catch-all: glibc aborts the process when a cancellation unwind is
        // caught and not rethrown.
        throw;
    } catch (...) {
        text = kUnknownException;
    }
    // Pushed by length and without a format, so a percent sign or zero byte in the text stays as
    // it is. Unlike luaL_error, this adds no script position.
    lua_pushlstring(L, text.data(), text.size());
    return lua_error(L);
}

void StackCheck::verify() const
{
    const int top = lua_gettop(_L);
    // With 3 values on entry and a delta of 1, the expected top is 4; any other top is reported.
    if (top == _expected)
        return;
    const std::string text = "Lua stack top " + std::to_string(top) + ", expected " + std::to_string(_expected);
    cc::checkFailed(text.c_str(), __FILE__, __LINE__);
}

int call_guarded(lua_State* L, lua_CFunction function)
{
    try {
        return function(L);
    } catch (...) {
        // Has to be called inside the handler, because it rethrows the current exception to
        // inspect it.
        return raise_current_exception(L);
    }
}

namespace {

// The closure of push_guarded: upvalue 1 holds the function.
int run_guarded_upvalue(lua_State* L)
{
    // The upvalue sits at a pseudo-index outside the argument list, so the wrapped function finds
    // its arguments from index 1 as if called directly.
    auto function = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    return call_guarded(L, function);
}

} // namespace

void push_guarded(lua_State* L, lua_CFunction function)
{
    lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
    // Pops the light userdata as the upvalue and pushes the closure, a net gain of one value.
    lua_pushcclosure(L, run_guarded_upvalue, 1);
}

void guarded_function(lua_State* L, const char* name, lua_CFunction function)
{
    lua_pushstring(L, name);
    push_guarded(L, function);
    // With name and closure pushed, the table is at -3. The raw store runs no __newindex
    // metamethod and pops both, leaving the table on top for the next method.
    lua_rawset(L, -3);
}

bool is_self_of_type(lua_State* L, const char* type)
{
    return tolua_is_receiver(L, type);
}

namespace {

// For a full userdata at `index` that no class of this binding library made
// (its metatable names none): true, with what it is, as its own __tostring
// says, else "a userdata".
bool foreign_userdata(lua_State* L, int index, std::string* what)
{
    // Light userdata has a type of its own and is turned away here. The index must be absolute,
    // since the pushes below would shift a relative one.
    if (lua_type(L, index) != LUA_TUSERDATA)
        return false;
    if (lua_getmetatable(L, index)) {
        // Replaces the metatable with the registry entry it keys, where tolua keeps the class
        // name, so a single pop restores the stack.
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool ours = lua_type(L, -1) == LUA_TSTRING;
        lua_pop(L, 1);
        if (ours)
            return false;
    }
    what->assign("a userdata");
    // Pushes a result only when the metamethod exists, hence the pop inside the branch. A standard
    // io file may give: a userdata "file (0x1234)". A result that is not a string leaves the plain
    // wording.
    if (luaL_callmeta(L, index, "__tostring")) {
        if (lua_type(L, -1) == LUA_TSTRING)
            what->assign(std::string("a userdata \"") + lua_tostring(L, -1) + "\"");
        lua_pop(L, 1);
    }
    return true;
}

} // namespace

int invalid_self(lua_State* L, const char* message, const char* type)
{
    // A reference-counted receiver of the right class that holds no object:
    // its last holder let it go, most often the frame's autorelease pool.
    std::string ownType, why;
    // Tried first because it gives the most specific answer: the receiver's own type and the
    // recorded reason, not the type the method asked for.
    if (refid_freed_note(L, 1, &ownType, &why))
        return luaL_error(L, kFreedSelfWhy, message, ownType.c_str(), why.c_str());
    if (foreign_userdata(L, 1, &why))
        return luaL_error(L, kForeignSelf, message, type, why.c_str());
    // Three conditions must hold: the class fits, no object is behind it, and it derives from
    // cc.Ref. Otherwise the advice about parents and retain() would not apply. Both texts take the
    // same two strings, so one call serves either.
    const bool freed = is_self_of_type(L, type) && tolua_tousertype(L, 1, nullptr) == nullptr &&
                       is_self_of_type(L, "cc.Ref");
    return luaL_error(L, freed ? kFreedSelf : kInvalidSelf, message, type);
}

namespace {

int register_any_class(lua_State* L, const char* name, const char* type, const char* base,
                       const char* rtti_name, const luaL_Reg* methods, lua_CFunction collector,
                       NativeClassTest test, bool guard)
{
    // Expects the starting stack top again on leaving, so the module pushed below has to be
    // popped.
    StackCheck check(L, 0);
    // The type's metatable must exist before tolua_cclass links it to its base and sets the
    // collector.
    tolua_usertype(L, type);
    tolua_cclass(L, name, type, base, collector);
    tolua_beginmodule(L, name);
    // The list ends at the entry with a null name; a null list registers a class without methods.
    for (const luaL_Reg* method = methods; method && method->name; ++method) {
        if (guard)
            guarded_function(L, method->name, method->func);
        else
            tolua_function(L, method->name, method->func);
    }
    tolua_endmodule(L);
    // Two keys lead to the same Lua type: the C++ runtime type name here, the class's name within
    // its module in the next map.
    lua_type_name_map(L)[rtti_name] = type;
    lua_type_cast_map(L)[name] = type;
    if (test)
        lua_native_class_tests(L)[type] = test;
    return 1;
}

} // namespace

int register_class(lua_State* L, const char* name, const char* type, const char* base,
                   const char* rtti_name, const luaL_Reg* methods, lua_CFunction collector,
                   NativeClassTest test)
{
    // Methods are stored unwrapped, so each has to deal with C++ exceptions itself, as the call
    // templates in lua_binding_traits.h do.
    return register_any_class(L, name, type, base, rtti_name, methods, collector, test, false);
}

int register_guarded_class(lua_State* L, const char* name, const char* type, const char* base,
                           const char* rtti_name, const luaL_Reg* methods, lua_CFunction collector,
                           NativeClassTest test)
{
    // The guard covers the methods in the list only; the collector is handed to tolua unwrapped.
    return register_any_class(L, name, type, base, rtti_name, methods, collector, test, true);
}

} // namespace bindings
