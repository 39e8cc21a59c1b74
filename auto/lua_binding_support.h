// Helpers shared by every generated binding module (tools/bindgen output):
// the receiver check, the family's error texts, argument reading, result
// pushing and the per-class registration. Generated bodies stay thin and
// call only what is here and the scripting core's conversions.
#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include <tolua++.h>

#include "LuaBasicConversions.h"
#include "base/Checks.h"
#include "base/Ref.h"
#include "tolua_receiver.h"
#include "tolua_refid.h"

namespace bindings {

// The count and error texts of every binding, generated and hand-written:
// the one place they are spelled.
extern const char* const kWrongCountInstance;  // instance methods and new
extern const char* const kWrongCountStatic;    // static methods with one signature
extern const char* const kWrongCountBare;      // static methods with several signatures
extern const char* const kWrongCountLine;      // hand-written: ends in a bare line feed
extern const char* const kWrongCountNodeFunction;   // hand-written cc.Node:getPosition
extern const char* const kWrongCountQuoted;     // hand-written: the method's name in quotes
extern const char* const kWrongCountNamed;     // hand-written: the name, then "wrong number"
extern const char* const kWrongCountIn;        // hand-written: the Lua name and the function
extern const char* const kErrorIn;             // hand-written: a failed read, naming the function
extern const char* const kWrongCountCreateWithFile;  // hand-written: sp.SkeletonAnimation:create
extern const char* const kWrongCountTextureCache;  // hand-written: TextureCache:addImageAsync
extern const char* const kWrongCountIndented;  // hand-written: a leading blank, a bare line feed
extern const char* const kWrongCountFunctionOf;  // hand-written: "'method' function of Class has ..."
extern const char* const kInputNotATable;       // tolua_error: an input that must be a table
extern const char* const kWrongCountEditBox;   // hand-written: the edit box's script handler functions
extern const char* const kWrongCountProxy;     // hand-written: cc.CCBProxy:create
extern const char* const kWrongCountProxySpaced;  // hand-written: cc.CCBProxy's reader functions
extern const char* const kParseParamsError;    // hand-written: (binding) whose arguments do not read
extern const char* const kAllocateFailed;      // hand-written: (array kind, binding) not allocated
extern const char* const kInvalidArguments;    // a reader failed (one signature)
extern const char* const kInvalidInput;         // hand-written model functions: a read failed
extern const char* const kInvalidArgumentAt;   // hand-written: the argument's position first
extern const char* const kInvalidSelf;         // index 1 holds no live object of the class
extern const char* const kUnknownException;    // an engine call threw no std::exception
// Module gl: (message without "#f", ...) for data a GL call would read or
// write beyond, and for a pointer argument with no buffer bound behind it.
extern const char* const kCountTooSmall;       // (message, argument, count given, count needed)
extern const char* const kUnknownPixelLayout;  // (message, format, type)
extern const char* const kNoBufferBound;       // (message, buffer target)
extern const char* const kErrorInFunction;     // hand-written: tolua's "#f" argument report, then the function
extern const char* const kToluaInvalidSelf;    // hand-written, tolua style: argument 1 holds no object
// Tile layers' setTiles: an empty array, a failed allocation (binding name),
// and a gid that is no tile of the layer's tile set (message, position).
extern const char* const kEmptyTable;
extern const char* const kAllocationFailed;
extern const char* const kGidOutOfRange;

// Raise the wrong-count text `form` for `message`, the count given and the
// count expected. Does not return.
int wrong_count(lua_State* L, const char* form, const char* message, int argc, int expected);
// kWrongCountFunctionOf with the method's and the class's names.
int wrong_count_of(lua_State* L, const char* method, const char* className, int argc, int expected);

// Raise the invalid-argument text naming the binding function. Does not return.
int invalid_arguments(lua_State* L, const char* binding);
// Raise kInvalidInput naming the binding. Does not return.
int invalid_input(lua_State* L, const char* binding);

// Raise kErrorInFunction naming `function`, expanded with the failed
// argument test in `err`. Does not return.
int error_in_function(lua_State* L, const char* function, tolua_Error* err);

// Raise kToluaInvalidSelf naming `function`, unchanged. Does not return.
int tolua_invalid_self(lua_State* L, const char* function);

// Raise kInvalidArgumentAt: the argument's position, then the binding. Does not return.
int invalid_argument_at(lua_State* L, int position, const char* binding);

// True when index 1 holds a userdata of `type` or of a type derived from it,
// or a table carrying one in ".c_instance" (tolua.inherit).
bool is_self_of_type(lua_State* L, const char* type);

// Raise kInvalidSelf for `message` and `type`; for a reference-counted object
// of the class that was freed, the text says why and what keeps one. Does not
// return.
int invalid_self(lua_State* L, const char* message, const char* type);

// The object at index 1, after checking that it is a live object of `type`.
template <class T>
T* checked_self(lua_State* L, const char* type, const char* message)
{
    if (is_self_of_type(L, type)) {
        if (auto* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr)))
            return self;
    }
    invalid_self(L, message, type);
    return nullptr;  // not reached: invalid_self raises
}

// The class number of a type name known at compile time, taken on first use.
template <const char* type>
[[gnu::always_inline]] inline int class_id_of()
{
    static const int id = tolua_class_id(type);
    return id;
}

// The same for a type name known at compile time (generated bindings): the
// check is an address comparison when the object's metatable is its
// class's own. Inlined into each binding, like the call templates.
template <class T, const char* type>
[[gnu::always_inline]] inline T* checked_self(lua_State* L, const char* message)
{
    if (auto* self = static_cast<T*>(tolua_receiver_object(L, class_id_of<type>(), type)))
        return self;
    invalid_self(L, message, type);
    return nullptr;  // not reached: invalid_self raises
}

template <class T>
inline void push_number(lua_State* L, T value)
{
    if constexpr (std::is_enum_v<T>)
        tolua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<T>>(value)));
    else
        tolua_pushnumber(L, static_cast<lua_Number>(value));
}

// A string or a number at `index` as text, zero bytes kept; anything else
// as the empty text.
inline std::string text_or_empty(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return {};
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// The string with its own length: embedded zero bytes are kept.
inline void push_string(lua_State* L, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
}

// An object result. One whose Lua type no registration declares has no Lua
// form: nothing stays pushed, so the call yields the stack top (the last
// argument, or index 1), as for any result without conversion.
template <class T>
inline void push_object(lua_State* L, const char* type, const T* object)
{
    const int top = lua_gettop(L);
    push_lua_object<T>(L, type, const_cast<T*>(object));
    if (object && lua_gettop(L) > top && lua_isnil(L, -1))
        lua_settop(L, top);
}

// Hand a new object to Lua: reference-counted objects are autoreleased and
// pushed with a reference id; others are owned by Lua from here on.
template <class T>
int push_new(lua_State* L, T* object, const char* type)
{
    if constexpr (std::is_base_of_v<cc::Ref, T>) {
        object->autorelease();
        refid_push_ref(L, object, type);
    } else {
        tolua_pushusertype(L, static_cast<void*>(object), type);
        tolua_register_gc(L, lua_gettop(L));
    }
    return 1;
}

// The static destroyInstance of a singleton that Lua holds as a plain
// usertype: no arguments; the userdata a script kept is cleared before the
// object is freed, so it then reads as no object (its methods raise the
// receiver error) instead of reaching freed memory. Returns the class table.
template <class T>
int destroy_instance(lua_State* L, const char* type, const char* message)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return wrong_count(L, kWrongCountStatic, message, argc, 0);
    usertype_invalidate(L, T::getInstance(), type);
    T::destroyInstance();
    lua_settop(L, 1);
    return 1;
}

template <class T>
int collect(lua_State* L)
{
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// Collector of a class whose `new` objects Lua owns: it runs the destructor.
// Reference-counted classes need none.
template <class T>
constexpr lua_CFunction collector_for()
{
    if constexpr (std::is_base_of_v<cc::Ref, T>)
        return nullptr;
    else
        return &collect<T>;
}

template <class T>
bool is_instance(const cc::Ref* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

// The instance test of an engine class; none for classes outside reference
// counting.
template <class T>
constexpr NativeClassTest instance_test_for()
{
    if constexpr (std::is_base_of_v<cc::Ref, T>)
        return &is_instance<T>;
    else
        return nullptr;
}

// Declare the Lua type, place the class in the module on top of the stack,
// install its methods in order (`methods` may be null) and record it in both
// type-name maps and, with a test, in the native class tests.
int register_class(lua_State* L, const char* name, const char* type, const char* base,
                   const char* rtti_name, const luaL_Reg* methods, lua_CFunction collector,
                   NativeClassTest test = nullptr);

// register_class for a hand-written class: each method is guarded
// (push_guarded), so a C++ exception it lets out becomes a Lua error.
int register_guarded_class(lua_State* L, const char* name, const char* type, const char* base,
                           const char* rtti_name, const luaL_Reg* methods, lua_CFunction collector,
                           NativeClassTest test = nullptr);

// Called in a handler around an engine call: a std::exception becomes a Lua
// error with its text, any other C++ exception one with kUnknownException;
// Lua's own errors (this Lua is built as C++ and throws a pointer) and thread
// cancellation are rethrown untouched. Does not return.
int raise_current_exception(lua_State* L);

// Hand-written Lua functions run through one of these, so that a C++
// exception escaping the engine calls they make becomes a Lua error with its
// text, as in generated bindings (raise_current_exception).
//   call_guarded: runs `function` on L under that rule.
//   guarded<F>: F under that rule, for static registration tables.
//   push_guarded: pushes a C closure that runs `function` under that rule.
//   guarded_function: tolua_function with the function guarded: stores it
//     under `name` in the table on top of the stack.
int call_guarded(lua_State* L, lua_CFunction function);
template <lua_CFunction F>
int guarded(lua_State* L)
{
    return call_guarded(L, F);
}
void push_guarded(lua_State* L, lua_CFunction function);
void guarded_function(lua_State* L, const char* name, lua_CFunction function);

// Scoped check that a registration or a reader leaves the stack as it found
// it plus `delta`: in checked builds (base/Checks.h) a scope left with
// another top aborts with both tops. A scope left by an exception (a Lua
// error) is not checked.
class StackCheck {
public:
    StackCheck(lua_State* L, int delta)
        : _L(L), _expected(lua_gettop(L) + delta), _exceptions(std::uncaught_exceptions())
    {
    }
    ~StackCheck()
    {
        if (cc::kChecksEnabled && std::uncaught_exceptions() == _exceptions)
            verify();
    }
    StackCheck(const StackCheck&) = delete;
    StackCheck& operator=(const StackCheck&) = delete;

private:
    void verify() const;

    lua_State* _L;
    int _expected;
    int _exceptions;
};

} // namespace bindings
