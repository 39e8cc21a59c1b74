// The older Lua interface, in tolua style: every argument is tested first,
// a failed test raises "#ferror in function '<name>'." with tolua's argument
// report, a missing object raises "invalid 'self' in function '<name>'".
#include "lua_cc_deprecated.h"
#include "lua_cc_deprecated_auto.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "2d/Animation.h"
#include "2d/Layer.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/SpriteFrame.h"
#include "LuaNumberRules.h"
#include "actions/ActionInterval.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "deprecated/Scalars.h"
#include "LuaStructConversions.h"
#include "deprecated/Array.h"
#include "deprecated/MatrixStack.h"
#include "deprecated/String.h"
#include "lua_binding_support.h"
#include "tolua_refid.h"

namespace {

using cc::__Array;
using cc::__String;
using cc::Ref;

// Declares the old CC classes and matrix functions for Lua and adds old array-based forms to
// classes that already exist. A binding walks its arguments with a Tests object, fetches the
// receiver or the arguments, calls the engine and pushes the result. Registration records a native
// class test per object class, which the cast later consults. The extras must be bound after the
// classes they extend have their own functions: a replaced function is captured at that moment and
// gets the calls the old form does not recognise.
constexpr const char* kArrayType = "CCArray";
constexpr const char* kStringType = "CCString";
// tolua declares a class together with its const form and makes the const form a base, so a test
// for this name accepts constant and ordinary strings alike.
constexpr const char* kConstStringType = "const CCString";
constexpr const char* kObjectType = "cc.Ref";

// The argument tests of one call, in argument order from position 1; the
// first failure fills the error record and the later tests do not run.
class Tests {
public:
    // One object serves one argument pattern: the position only moves forward and a failure stays,
    // so trying a second pattern takes a second object.
    explicit Tests(lua_State* L) : _L(L) {}

    Tests& classTable(const char* type) { return test(tolua_isusertable(_L, _next, type, 0, &_err)); }
    // tolua lets nil through this test, and through the string test too. A passed chain therefore
    // does not prove that an object or a text is there.
    Tests& object(const char* type) { return test(tolua_isusertype(_L, _next, type, 0, &_err)); }
    Tests& number() { return test(tolua_isnumber(_L, _next, 0, &_err)); }
    Tests& string() { return test(tolua_isstring(_L, _next, 0, &_err)); }
    Tests& table() { return test(tolua_istable(_L, _next, 0, &_err)); }
    // The 1 marks the argument as optional, so a missing slot passes; the position still advances,
    // and the closing test then looks past it.
    Tests& optionalBoolean() { return test(tolua_isboolean(_L, _next, 1, &_err)); }

    // The closing test: nothing after the last argument.
    bool passed() { return _ok && tolua_isnoobj(_L, _next, &_err); }
    // Raises the "#f" error of `function`.
    int fail(const char* function) { return bindings::error_in_function(_L, function, &_err); }

private:
    Tests& test(int ok)
    {
        // Once false, the flag stays false whatever later tests return.
        _ok = _ok && ok;
        ++_next;
        return *this;
    }

    lua_State* _L;
    tolua_Error _err{};
    int _next = 1;
    bool _ok = true;
};

// A null receiver, freed or nil, raises the tolua text of these classes.
template <class T>
T* self_of(lua_State* L, const char* function)
{
    // The pointer comes back as void* and is cast without a check, so the class of slot 1 must
    // have been tested before this is called.
    auto* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        bindings::tolua_invalid_self(L, function);
    return self;
}

// The same unchecked cast as for the receiver: the chain must have tested this slot for the class
// that is read here.
Ref* object_at(lua_State* L, int index) { return static_cast<Ref*>(refid_live_usertype(L, index)); }
__Array* array_at(lua_State* L, int index) { return static_cast<__Array*>(refid_live_usertype(L, index)); }

int int_at(lua_State* L, int index) { return lua_number_to_int(tolua_tonumber(L, index, 0)); }

// An index as the engine's unsigned index: a negative one is out of range.
std::size_t index_at(lua_State* L, int index)
{
    // All negative numbers become the one largest index. A plain conversion would map -2 to
    // SIZE_MAX - 1 and so give different large values for different negative inputs.
    const int value = int_at(L, index);
    return value < 0 ? SIZE_MAX : static_cast<std::size_t>(value);
}

// The default of 1 counts only when the argument is missing: removeLastObject() reads true, while
// an explicit nil or false reads false.
bool flag_at(lua_State* L, int index) { return tolua_toboolean(L, index, 1) != 0; }

// The unsigned 32-bit value of the engine's integer: -1 gives 4294967295.
int push_unsigned(lua_State* L, long long value)
{
    // The conversion keeps the low 32 bits, so 4294967297 would come out as 1. A Lua number is a
    // double and holds any 32-bit value exactly.
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(value)));
    return 1;
}

int push_object(lua_State* L, Ref* object, const char* type)
{
    // A null object becomes nil, so the script still receives one value, and the callers can
    // return this result directly.
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    refid_push_ref(L, object, type);
    return 1;
}

// The value constructors: the number form first, then the empty form; both
// forms failing raise the error of 'new'.
template <class Value, int numbers>
int construct_value(lua_State* L, const char* type, void (*push)(lua_State*, const Value&))
{
    // CCPoint(3, 4) has the class in slot 1 and the numbers in slots 2 and 3. CCPoint(1) fails
    // this form for want of a second number, then fails the empty form because slot 2 is occupied,
    // and raises the error.
    Tests full(L);
    full.classTable(type);
    for (int i = 0; i < numbers; ++i)
        full.number();
    if (full.passed()) {
        // The buffer has room for four numbers, which bounds the template argument; only the first
        // `numbers` entries are read from the stack.
        float n[4] = {};
        for (int i = 0; i < numbers; ++i)
            n[i] = static_cast<float>(tolua_tonumber(L, 2 + i, 0));
        if constexpr (numbers == 4)
            push(L, Value(n[0], n[1], n[2], n[3]));
        else
            push(L, Value(n[0], n[1]));
        return 1;
    }
    // A fresh object starts again at slot 1; the failed one above could not pass any more. The
    // error raised is therefore the one recorded for the empty form.
    Tests empty(L);
    if (!empty.classTable(type).passed())
        return empty.fail("new");
    push(L, Value());
    return 1;
}

int point_new(lua_State* L) { return construct_value<cc::Vec2, 2>(L, "CCPoint", push_lua_vec2); }
int rect_new(lua_State* L) { return construct_value<cc::Rect, 4>(L, "CCRect", push_lua_rect); }
int size_new(lua_State* L) { return construct_value<cc::Size, 2>(L, "CCSize", push_lua_size); }

// CCArray ------------------------------------------------------------------

// An object function of CCArray: the tests given, then self, then `body`
// (which pushes its results and returns their count).
template <class Body>
int array_call(lua_State* L, const char* function, Tests& tests, Body body)
{
    // The closing test is made here, so callers pass a chain they have not closed. The receiver is
    // fetched only after the whole chain has passed, and the body runs last, so it can read its
    // arguments by slot.
    if (!tests.passed())
        return tests.fail(function);
    return body(self_of<__Array>(L, function));
}

int array_create(lua_State* L)
{
    Tests tests(L);
    // The creators are called on the class, so slot 1 is tested for the class table and not for an
    // object.
    if (!tests.classTable(kArrayType).passed())
        return tests.fail("create");
    return push_object(L, __Array::create(), kArrayType);
}

int array_createWithObject(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable(kArrayType).object(kObjectType).passed())
        return tests.fail("createWithObject");
    return push_object(L, __Array::createWithObject(object_at(L, 2)), kArrayType);
}

int array_createWithArray(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable(kArrayType).object(kArrayType).passed())
        return tests.fail("createWithArray");
    return push_object(L, __Array::createWithArray(array_at(L, 2)), kArrayType);
}

int array_createWithCapacity(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable(kArrayType).number().passed())
        return tests.fail("createWithCapacity");
    const int capacity = int_at(L, 2);
    // A negative capacity becomes 0; converted directly to the unsigned size, -1 would ask for the
    // largest size there is.
    return push_object(L, __Array::createWithCapacity(capacity < 0 ? 0 : static_cast<std::size_t>(capacity)),
                       kArrayType);
}

int array_createWithContentsOfFile(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable(kArrayType).string().passed())
        return tests.fail("createWithContentsOfFile");
    const char* path = tolua_tostring(L, 2, nullptr);
    // A nil passes the string test and gives a null pointer here, which is replaced by an empty
    // path.
    return push_object(L, __Array::createWithContentsOfFile(path ? path : ""), kArrayType);
}

int array_count(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType);
    return array_call(L, "count", tests, [L](__Array* self) { return push_unsigned(L, self->count()); });
}

int array_capacity(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType);
    return array_call(L, "capacity", tests, [L](__Array* self) { return push_unsigned(L, self->capacity()); });
}

int array_indexOfObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kObjectType);
    // The index goes out as an unsigned number, so an index of -1 from the engine arrives in Lua
    // as 4294967295 and a script has to compare with that value.
    return array_call(L, "indexOfObject", tests,
                      [L](__Array* self) { return push_unsigned(L, self->getIndexOfObject(object_at(L, 2))); });
}

int array_objectAtIndex(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).number();
    return array_call(L, "objectAtIndex", tests, [L](__Array* self) {
        // The number goes to the engine without the shift from Lua's counting, so the first
        // element is 0. The element is pushed as cc.Ref; a script reaches its own class through
        // the cast further down.
        return push_object(L, self->getObjectAtIndex(index_at(L, 2)), kObjectType);
    });
}

int array_lastObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType);
    // A null from the array becomes nil through push_object.
    return array_call(L, "lastObject", tests,
                      [L](__Array* self) { return push_object(L, self->getLastObject(), kObjectType); });
}

int array_randomObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType);
    return array_call(L, "randomObject", tests,
                      [L](__Array* self) { return push_object(L, self->getRandomObject(), kObjectType); });
}

int array_isEqualToArray(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kArrayType);
    return array_call(L, "isEqualToArray", tests, [L](__Array* self) {
        tolua_pushboolean(L, self->isEqualToArray(array_at(L, 2)));
        return 1;
    });
}

int array_containsObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kObjectType);
    return array_call(L, "containsObject", tests, [L](__Array* self) {
        tolua_pushboolean(L, self->containsObject(object_at(L, 2)));
        return 1;
    });
}

int array_addObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kObjectType);
    return array_call(L, "addObject", tests, [L](__Array* self) {
        self->addObject(object_at(L, 2));
        return 0;
    });
}

int array_addObjectsFromArray(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kArrayType);
    return array_call(L, "addObjectsFromArray", tests, [L](__Array* self) {
        self->addObjectsFromArray(array_at(L, 2));
        return 0;
    });
}

int array_insertObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kObjectType).number();
    return array_call(L, "insertObject", tests, [L](__Array* self) {
        // Here the object comes before the index; replaceObjectAtIndex takes them the other way
        // round.
        self->insertObject(object_at(L, 2), index_at(L, 3));
        return 0;
    });
}

int array_removeLastObject(lua_State* L)
{
    Tests tests(L);
    // With the flag left out, the chain still moves on to slot 3, and the closing test finds
    // nothing there.
    tests.object(kArrayType).optionalBoolean();
    return array_call(L, "removeLastObject", tests, [L](__Array* self) {
        self->removeLastObject(flag_at(L, 2));
        return 0;
    });
}

int array_removeObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kObjectType).optionalBoolean();
    return array_call(L, "removeObject", tests, [L](__Array* self) {
        self->removeObject(object_at(L, 2), flag_at(L, 3));
        return 0;
    });
}

int array_removeObjectAtIndex(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).number().optionalBoolean();
    return array_call(L, "removeObjectAtIndex", tests, [L](__Array* self) {
        self->removeObjectAtIndex(index_at(L, 2), flag_at(L, 3));
        return 0;
    });
}

int array_removeObjectsInArray(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kArrayType);
    return array_call(L, "removeObjectsInArray", tests, [L](__Array* self) {
        self->removeObjectsInArray(array_at(L, 2));
        return 0;
    });
}

int array_removeAllObjects(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType);
    return array_call(L, "removeAllObjects", tests, [](__Array* self) {
        self->removeAllObjects();
        return 0;
    });
}

int array_fastRemoveObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kObjectType);
    return array_call(L, "fastRemoveObject", tests, [L](__Array* self) {
        self->fastRemoveObject(object_at(L, 2));
        return 0;
    });
}

int array_fastRemoveObjectAtIndex(lua_State* L)
{
    Tests tests(L);
    // There is no flag in the fast forms: a boolean after the index is a surplus argument and
    // fails the closing test.
    tests.object(kArrayType).number();
    return array_call(L, "fastRemoveObjectAtIndex", tests, [L](__Array* self) {
        self->fastRemoveObjectAtIndex(index_at(L, 2));
        return 0;
    });
}

int array_exchangeObject(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).object(kObjectType).object(kObjectType);
    return array_call(L, "exchangeObject", tests, [L](__Array* self) {
        self->exchangeObject(object_at(L, 2), object_at(L, 3));
        return 0;
    });
}

int array_exchangeObjectAtIndex(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).number().number();
    return array_call(L, "exchangeObjectAtIndex", tests, [L](__Array* self) {
        self->exchangeObjectAtIndex(index_at(L, 2), index_at(L, 3));
        return 0;
    });
}

int array_reverseObjects(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType);
    return array_call(L, "reverseObjects", tests, [](__Array* self) {
        self->reverseObjects();
        return 0;
    });
}

int array_reduceMemoryFootprint(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType);
    return array_call(L, "reduceMemoryFootprint", tests, [](__Array* self) {
        self->reduceMemoryFootprint();
        return 0;
    });
}

int array_replaceObjectAtIndex(lua_State* L)
{
    Tests tests(L);
    tests.object(kArrayType).number().object(kObjectType).optionalBoolean();
    return array_call(L, "replaceObjectAtIndex", tests, [L](__Array* self) {
        // The flag is in slot 4, after the index and the new object, and counts as true when it is
        // left out.
        self->replaceObjectAtIndex(index_at(L, 2), object_at(L, 3), flag_at(L, 4));
        return 0;
    });
}

// The null pair at the end stops the registration loop, so new entries belong above it.
const luaL_Reg kArrayFunctions[] = {
    {"create", array_create},
    {"createWithObject", array_createWithObject},
    {"createWithArray", array_createWithArray},
    {"createWithCapacity", array_createWithCapacity},
    {"createWithContentsOfFile", array_createWithContentsOfFile},
    {"count", array_count},
    {"capacity", array_capacity},
    {"indexOfObject", array_indexOfObject},
    {"objectAtIndex", array_objectAtIndex},
    {"lastObject", array_lastObject},
    {"randomObject", array_randomObject},
    {"isEqualToArray", array_isEqualToArray},
    {"containsObject", array_containsObject},
    {"addObject", array_addObject},
    {"addObjectsFromArray", array_addObjectsFromArray},
    {"insertObject", array_insertObject},
    {"removeLastObject", array_removeLastObject},
    {"removeObject", array_removeObject},
    {"removeObjectAtIndex", array_removeObjectAtIndex},
    {"removeObjectsInArray", array_removeObjectsInArray},
    {"removeAllObjects", array_removeAllObjects},
    {"fastRemoveObject", array_fastRemoveObject},
    {"fastRemoveObjectAtIndex", array_fastRemoveObjectAtIndex},
    {"exchangeObject", array_exchangeObject},
    {"exchangeObjectAtIndex", array_exchangeObjectAtIndex},
    {"reverseObjects", array_reverseObjects},
    {"reduceMemoryFootprint", array_reduceMemoryFootprint},
    {"replaceObjectAtIndex", array_replaceObjectAtIndex},
    {nullptr, nullptr},
};

// CCString -----------------------------------------------------------------

// An object function of CCString without further arguments.
template <class Body>
int string_call(lua_State* L, const char* function, Body body)
{
    // The chain is built here rather than passed in, as these functions take only the receiver.
    // Testing for the const name lets them work on constant strings as well.
    Tests tests(L);
    if (!tests.object(kConstStringType).passed())
        return tests.fail(function);
    return body(self_of<__String>(L, function));
}

int push_number(lua_State* L, lua_Number value)
{
    tolua_pushnumber(L, value);
    return 1;
}

int string_intValue(lua_State* L)
{
    return string_call(L, "intValue", [L](__String* self) { return push_number(L, self->intValue()); });
}

int string_uintValue(lua_State* L)
{
    // The value goes through the unsigned push, so numbers above 2147483647 stay positive in Lua.
    return string_call(L, "uintValue", [L](__String* self) { return push_unsigned(L, self->uintValue()); });
}

int string_floatValue(lua_State* L)
{
    return string_call(L, "floatValue", [L](__String* self) { return push_number(L, self->floatValue()); });
}

int string_doubleValue(lua_State* L)
{
    return string_call(L, "doubleValue", [L](__String* self) { return push_number(L, self->doubleValue()); });
}

int string_boolValue(lua_State* L)
{
    return string_call(L, "boolValue", [L](__String* self) {
        tolua_pushboolean(L, self->boolValue());
        return 1;
    });
}

int string_getCString(lua_State* L)
{
    return string_call(L, "getCString", [L](__String* self) {
        // Lua makes its own copy of the text, so the script's string does not depend on the object
        // afterwards. The copy ends at the first zero byte.
        tolua_pushstring(L, self->getCString());
        return 1;
    });
}

int string_length(lua_State* L)
{
    return string_call(L, "length", [L](__String* self) { return push_unsigned(L, self->length()); });
}

int string_compare(lua_State* L)
{
    Tests tests(L);
    if (!tests.object(kConstStringType).string().passed())
        return tests.fail("compare");
    auto* self = self_of<__String>(L, "compare");
    return push_number(L, self->compare(tolua_tostring(L, 2, nullptr)));
}

int string_isEqual(lua_State* L)
{
    Tests tests(L);
    // The receiver is tested for the ordinary class name here, unlike the functions above that
    // accept the const form.
    if (!tests.object(kStringType).object("const CCObject").passed())
        return tests.fail("isEqual");
    auto* self = self_of<__String>(L, "isEqual");
    tolua_pushboolean(L, self->isEqual(object_at(L, 2)));
    return 1;
}

int string_create(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable(kStringType).string().passed())
        return tests.fail("create");
    const char* text = tolua_tostring(L, 2, nullptr);
    // A nil argument passes the string test, and the null pointer it gives is turned into an empty
    // text.
    return push_object(L, __String::create(text ? text : ""), kStringType);
}

// The byte count is held to the bytes the string has: a larger count reads
// the string only, a negative one nothing.
int string_createWithData(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable(kStringType).string().number().passed())
        return tests.fail("createWithData");
    size_t available = 0;
    // For nil there are no bytes: the pointer is null and the available length stays 0, so the
    // count below is 0 as well.
    const char* bytes = lua_isstring(L, 2) ? lua_tolstring(L, 2, &available) : nullptr;
    const int wanted = int_at(L, 3);
    // The sign is tested before the conversion to an unsigned size. For "abc", a count of 10 gives
    // 3, 2 gives 2 and -1 gives 0.
    const size_t count = wanted < 0 ? 0 : std::min(available, static_cast<size_t>(wanted));
    return push_object(L, __String::createWithData(reinterpret_cast<const unsigned char*>(bytes), count),
                       kStringType);
}

int string_createWithContentsOfFile(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable(kStringType).string().passed())
        return tests.fail("createWithContentsOfFile");
    const char* path = tolua_tostring(L, 2, nullptr);
    return push_object(L, __String::createWithContentsOfFile(path ? path : ""), kStringType);
}

const luaL_Reg kStringFunctions[] = {
    {"intValue", string_intValue},
    {"uintValue", string_uintValue},
    {"floatValue", string_floatValue},
    {"doubleValue", string_doubleValue},
    {"boolValue", string_boolValue},
    {"getCString", string_getCString},
    {"length", string_length},
    {"compare", string_compare},
    {"isEqual", string_isEqual},
    {"create", string_create},
    {"createWithData", string_createWithData},
    {"createWithContentsOfFile", string_createWithContentsOfFile},
    {nullptr, nullptr},
};

// The matrix stack ----------------------------------------------------------

int matrix_push(lua_State* L)
{
    Tests tests(L);
    // These are plain global functions without a class or receiver, so the chain is empty and the
    // closing test at slot 1 demands a call without arguments.
    if (!tests.passed())
        return tests.fail("kmGLPushMatrix");
    cc::kmGLPushMatrix();
    return 0;
}

int matrix_pop(lua_State* L)
{
    Tests tests(L);
    if (!tests.passed())
        return tests.fail("kmGLPopMatrix");
    cc::kmGLPopMatrix();
    return 0;
}

int matrix_translate(lua_State* L)
{
    Tests tests(L);
    if (!tests.number().number().number().passed())
        return tests.fail("kmGLTranslatef");
    // With no class in front, the three numbers sit in slots 1 to 3.
    cc::kmGLTranslatef(static_cast<float>(tolua_tonumber(L, 1, 0)), static_cast<float>(tolua_tonumber(L, 2, 0)),
                       static_cast<float>(tolua_tonumber(L, 3, 0)));
    return 0;
}

// Every entry must be a number; the first 16 fill the matrix, the rest are
// tested and dropped.
int matrix_load(lua_State* L)
{
    Tests tests(L);
    if (!tests.table().passed())
        return tests.fail("kmGLLoadMatrix");
    // A table with fewer than 16 entries leaves the remaining elements as the default constructor
    // set them.
    cc::Mat4 matrix;
    constexpr size_t kElements = sizeof matrix.m / sizeof matrix.m[0];
    const size_t length = lua_objlen(L, 1);
    // With 18 numbers, the entries 17 and 18 are tested but not stored. A nil within the length
    // fails the number test like any other value of the wrong type.
    for (size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(i));
        tolua_Error err{};
        if (!tolua_isnumber(L, -1, 0, &err)) {
            lua_pop(L, 1);
            return bindings::error_in_function(L, "kmGLLoadMatrix", &err);
        }
        if (i <= kElements)
            matrix.m[i - 1] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // The matrix is loaded only after the last entry has passed, so a bad entry leaves the
    // engine's matrix as it was.
    cc::kmGLLoadMatrix(&matrix);
    return 0;
}

// The cast ------------------------------------------------------------------

// The old names that keep their "CC".
const char* const kKeptNames[] = {"CCBAnimationManager", "CCString", "CCPoint", "CCRect", "CCSize", "CCArray"};

// Whether the object at index 1 may be cast to `type`. An engine object is
// asked itself when `type` has a native class: is it an instance of it?
// Otherwise its own class (the Lua class of its run-time class, else the
// class it was pushed as) must be `type` or derive from it. A light userdata
// carries no class and passes; a type without a class leaves the answer to
// the push.
bool castable(lua_State* L, const char* type)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return true;
    // The metatable of the wanted class stays on the stack until the comparison at the end; each
    // earlier return has to remove it.
    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return true;
    }
    tolua_Error err{};
    const char* own = nullptr;
    // Only after this test may the address be read as a cc.Ref; other userdata skip the native
    // checks and are judged by their metatable.
    if (tolua_isusertype(L, 1, kObjectType, 0, &err)) {
        const auto& tests = lua_native_class_tests(L);
        const auto test = tests.find(type);
        // A recorded native test decides alone, whether it says yes or no, and the Lua class chain
        // is not looked at.
        if (test != tests.end()) {
            lua_pop(L, 1);
            return test->second(object_at(L, 1));
        }
        own = lua_type_name_for_object(L, object_at(L, 1), nullptr);
    }
    if (own)
        luaL_getmetatable(L, own);
    // If the run-time class has no name or no metatable in Lua, the class the object was pushed as
    // takes its place. The failed lookup left a nil that must go first, so that the wanted class
    // remains just below the top.
    if (!own || !lua_istable(L, -1)) {
        if (own)
            lua_pop(L, 1);
        lua_getmetatable(L, 1);
    }
    // Index -1 is the object's class and -2 the wanted one, so the question runs from derived to
    // base; the two are not interchangeable. Equal classes count as derived, and the 0 makes tolua
    // use its own table of base classes.
    const bool derives = tolua_fast_isa(L, -1, -2, 0) != 0;
    lua_pop(L, 2);
    return derives;
}

} // namespace

// Returns the object under another class name, or nil when the name is missing, the object is gone
// or the classes do not fit. The name is normalised first, then looked up in the cast map, and
// only the final name is checked and pushed.
int deprecated_tolua_cast(lua_State* L)
{
    const char* given = tolua_tostring(L, 2, nullptr);
    std::string name = given ? given : "";
    // The kept names are searched for anywhere in the given name, not compared with it. "CCSprite"
    // becomes "Sprite", "CCArray" stays, and "CCPointArray" stays too because it contains
    // "CCPoint". The comparison is case-sensitive, so a name that begins with "cc." is not
    // shortened.
    if (name.compare(0, 2, "CC") == 0 &&
        std::none_of(std::begin(kKeptNames), std::end(kKeptNames),
                     [&name](const char* kept) { return name.find(kept) != std::string::npos; })) {
        name.erase(0, 2);
        // The bare prefix "CC" leaves nothing to look up, and the answer is nil.
        if (name.empty()) {
            lua_pushnil(L);
            return 1;
        }
    }
    const LuaTypeNameMap& casts = lua_type_cast_map(L);
    // A name without an entry is used as it stands, which lets current class names pass through
    // unchanged.
    auto found = casts.find(name);
    if (found != casts.end())
        name = found->second;

    // A light userdata is itself the address and is read directly; a full userdata goes through
    // the lookup for live objects.
    void* object = lua_islightuserdata(L, 1) ? tolua_touserdata(L, 1, nullptr) : refid_live_usertype(L, 1);
    // The same address is pushed under the new name; no object is created or copied. The test for
    // `given` is still needed here, because a missing name was replaced by an empty one above.
    if (object && given && castable(L, name.c_str()))
        tolua_pushusertype(L, object, name.c_str());
    else
        lua_pushnil(L);
    return 1;
}

namespace {

void register_value_class(lua_State* L, const char* name, lua_CFunction constructor)
{
    // The type must be known to tolua before the class is declared, and the class before its
    // module is opened. The empty base name means no parent, and the null pointer means no
    // collector function.
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, "", nullptr);
    tolua_beginmodule(L, name);
    // The empty form and the number form share one function, which tries
    // the number form first.
    for (const char* entry : {"new", "new_local", ".call"})
        bindings::guarded_function(L, entry, constructor);
    // Closes the class table opened above; without it, later registrations would land inside this
    // class.
    tolua_endmodule(L);
}

void register_object_class(lua_State* L, const char* name, const char* base, const luaL_Reg* functions,
                           NativeClassTest test)
{
    // Stored under the same name as the Lua class, because the cast looks the test up by the
    // wanted type's name.
    lua_native_class_tests(L)[name] = test;
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, base, nullptr);
    tolua_beginmodule(L, name);
    for (const luaL_Reg* f = functions; f->name; ++f)
        bindings::guarded_function(L, f->name, f->func);
    tolua_endmodule(L);
}

} // namespace

// Runs once the Lua state exists and leaves no results. The null module name stands for the global
// table, so the old classes and matrix functions become globals; they have to be registered
// between the begin and the end of that module.
int bind_deprecated_classes(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    register_value_class(L, "CCPoint", point_new);
    register_value_class(L, "CCRect", rect_new);
    register_value_class(L, "CCSize", size_new);
    register_object_class(L, kArrayType, "CCObject", kArrayFunctions, bindings::instance_test_for<__Array>());
    register_object_class(L, kStringType, kObjectType, kStringFunctions, bindings::instance_test_for<__String>());
    lua_cc_deprecated_register_module(L);  // cc.LabelBMFont, cc.LabelTTF, each in module cc
    bindings::guarded_function(L, "kmGLPushMatrix", matrix_push);
    bindings::guarded_function(L, "kmGLTranslatef", matrix_translate);
    bindings::guarded_function(L, "kmGLPopMatrix", matrix_pop);
    bindings::guarded_function(L, "kmGLLoadMatrix", matrix_load);
    tolua_endmodule(L);
    return 0;
}

namespace {

// The array's elements of class T, in order, into `out` (which then holds
// its own references); others are skipped. An empty or missing array leaves
// `out` untouched: false.
template <class T>
bool array_to_vector(const __Array* array, cc::Vector<T*>& out)
{
    // An array that has elements but none of class T returns true with an empty list; the result
    // tells whether there was input, not whether anything matched.
    if (!array || array->count() == 0)
        return false;
    out.clear();
    // The dynamic_cast tests the object's run-time class, so classes derived from T are taken as
    // well, and a null element is skipped.
    for (Ref* element : *array)
        if (auto* object = dynamic_cast<T*>(element))
            out.pushBack(object);
    return true;
}

// The array's strings and number boxes as values, in order; other elements
// are skipped. An empty or missing array leaves `out` untouched: false.
bool array_to_value_vector(const __Array* array, cc::ValueVector& out)
{
    if (!array || array->count() == 0)
        return false;
    out.clear();
    for (Ref* element : *array) {
        // Strings keep their text and are not parsed, while the boxes keep the type of their
        // number. An array of the integer 2, the string "3" and a sprite gives two values, 2 and
        // "3".
        if (auto* text = dynamic_cast<__String*>(element))
            out.emplace_back(text->getCString());
        else if (auto* number = dynamic_cast<cc::__Double*>(element))
            out.emplace_back(number->getValue());
        else if (auto* real = dynamic_cast<cc::__Float*>(element))
            out.emplace_back(real->getValue());
        else if (auto* integer = dynamic_cast<cc::__Integer*>(element))
            out.emplace_back(integer->getValue());
        else if (auto* flag = dynamic_cast<cc::__Bool*>(element))
            out.emplace_back(flag->getValue());
    }
    return true;
}

// Hands the call, its stack unchanged, to the function this one replaced
// (upvalue 1); without one, the "#f" error of `function`.
int hand_on(lua_State* L, const char* function, Tests& tests)
{
    // The upvalue is nil when the class had no such function at the time of extending; the failed
    // chain then supplies the error.
    if (!lua_isfunction(L, lua_upvalueindex(1)))
        return tests.fail(function);
    lua_pushvalue(L, lua_upvalueindex(1));
    // Moves the function below the arguments, the layout lua_call expects. With three arguments
    // the stack grows to 4 and the call is made with 3.
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // The call has consumed the function and all arguments, so whatever is on the stack now is its
    // results, and the height is their count.
    return lua_gettop(L);
}

int animation_createWithSpriteFrames(lua_State* L)
{
    // Two forms are recognised, with and without a delay, and each needs its own chain. The second
    // is tried only when the first has failed, so its record serves if there is no function to
    // hand on to.
    Tests arrayOnly(L);
    Tests withDelay(L);
    const bool first = arrayOnly.classTable("cc.Animation").object(kArrayType).passed();
    if (first || withDelay.classTable("cc.Animation").object(kArrayType).number().passed()) {
        cc::Vector<cc::SpriteFrame*> frames;
        array_to_vector(array_at(L, 2), frames);
        // Without a delay argument the value is 0, and slot 3 is not read; the closing 1 is passed
        // in both forms.
        const float delay = first ? 0.0f : static_cast<float>(tolua_tonumber(L, 3, 0));
        return push_object(L, cc::Animation::createWithSpriteFrames(frames, delay, 1), "cc.Animation");
    }
    return hand_on(L, "createWithSpriteFrames", withDelay);
}

int sequence_createWithTwoActions(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable("cc.Sequence").object("cc.FiniteTimeAction").object("cc.FiniteTimeAction").passed())
        return tests.fail("createWithTwoActions");
    // The casts rely on the class tests just made, as the pointers arrive without a type.
    auto* one = static_cast<cc::FiniteTimeAction*>(refid_live_usertype(L, 2));
    auto* two = static_cast<cc::FiniteTimeAction*>(refid_live_usertype(L, 3));
    return push_object(L, cc::Sequence::createWithTwoActions(one, two), "cc.Sequence");
}

int sequence_create(lua_State* L)
{
    Tests tests(L);
    // Only a single CCArray belongs to this form. A call such as create(a, b) fails at slot 2 and
    // goes with its arguments untouched to the function that was there before.
    if (!tests.classTable("cc.Sequence").object(kArrayType).passed())
        return hand_on(L, "create", tests);
    cc::Vector<cc::FiniteTimeAction*> actions;
    array_to_vector(array_at(L, 2), actions);
    return push_object(L, cc::Sequence::create(actions), "cc.Sequence");
}

int menu_createWithArray(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable("cc.Menu").object(kArrayType).passed())
        return tests.fail("createWithArray");
    cc::Vector<cc::MenuItem*> items;
    // Elements that are not menu items are dropped, and an empty array gives an empty list, with
    // which the menu is still created.
    array_to_vector(array_at(L, 2), items);
    return push_object(L, cc::Menu::createWithArray(items), "cc.Menu");
}

// The layout function is a template argument, so both bindings share this body and differ only in
// the function called and the name in the error.
template <void (cc::Menu::*align)(const cc::ValueVector&)>
int menu_align(lua_State* L, const char* function)
{
    Tests tests(L);
    if (!tests.object("cc.Menu").object(kArrayType).passed())
        return tests.fail(function);
    auto* self = self_of<cc::Menu>(L, function);
    cc::ValueVector counts;
    // The outcome is not needed: for an empty array the list stays empty and is passed on like
    // that.
    array_to_value_vector(array_at(L, 2), counts);
    (self->*align)(counts);
    return 0;
}

int menu_alignItemsInColumnsWithArray(lua_State* L)
{
    return menu_align<&cc::Menu::alignItemsInColumnsWithArray>(L, "alignItemsInColumnsWithArray");
}

int menu_alignItemsInRowsWithArray(lua_State* L)
{
    return menu_align<&cc::Menu::alignItemsInRowsWithArray>(L, "alignItemsInRowsWithArray");
}

int layer_multiplex_createWithArray(lua_State* L)
{
    Tests tests(L);
    if (!tests.classTable("cc.LayerMultiplex").object(kArrayType).passed())
        return tests.fail("createWithArray");
    cc::Vector<cc::Layer*> layers;
    array_to_vector(array_at(L, 2), layers);
    return push_object(L, cc::LayerMultiplex::createWithArray(layers), "cc.LayerMultiplex");
}

// One function to put into a class that already exists.
struct Extra {
    const char* name;
    // An entry that hands on must already be wrapped in bindings::guarded, since it is installed
    // as a closure of its own; the others are wrapped during installation.
    lua_CFunction function;
    bool handsOn;  // keeps the function it replaces, for the calls not its own
};

// The extend step: the functions go into the class's metatable (raw sets),
// guarded (the ones that hand on keep their upvalue: they are guarded in the
// table); a class that is not declared gets nothing.
void extend(lua_State* L, const char* type, std::initializer_list<Extra> extras)
{
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        for (const Extra& extra : extras) {
            lua_pushstring(L, extra.name);
            if (extra.handsOn) {
                // The name is pushed twice: the second copy is replaced by the present function,
                // which becomes upvalue 1 of the closure, and the first remains as the key for the
                // store below. This read has to come before the store, or the closure would
                // capture itself.
                lua_pushstring(L, extra.name);
                lua_rawget(L, -3);
                lua_pushcclosure(L, extra.function, 1);
            } else {
                bindings::push_guarded(L, extra.function);
            }
            // Both branches leave the name and one function on top of the metatable, so index -3
            // is right for either.
            lua_rawset(L, -3);
        }
    }
    // Removes the metatable, or the nil that stands there when the class is unknown.
    lua_pop(L, 1);
}

} // namespace

// Adds the old forms to classes declared elsewhere and replaces tolua.cast. Running it twice would
// make the functions that hand on capture their own earlier closures, so a call they do not
// recognise would pass through one more layer.
int bind_deprecated_extras(lua_State* L)
{
    if (!L)
        return 0;
    extend(L, "cc.Animation", {{"createWithSpriteFrames", bindings::guarded<animation_createWithSpriteFrames>, true}});
    extend(L, "cc.Sequence",
           {{"createWithTwoActions", sequence_createWithTwoActions, false}, {"create", bindings::guarded<sequence_create>, true}});
    // The tolua table is reached through the globals, and both steps are checked, so a state
    // without it keeps going and simply has no replaced cast.
    lua_getfield(L, LUA_GLOBALSINDEX, "_G");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "tolua");
        if (lua_istable(L, -1))
            bindings::guarded_function(L, "cast", deprecated_tolua_cast);
        lua_pop(L, 1);
    }
    // Pairs with the lookup of the globals; the pop inside the branch removed only the tolua
    // value.
    lua_pop(L, 1);
    extend(L, "cc.Menu",
           {{"createWithArray", menu_createWithArray, false},
            {"alignItemsInColumnsWithArray", menu_alignItemsInColumnsWithArray, false},
            {"alignItemsInRowsWithArray", menu_alignItemsInRowsWithArray, false}});
    extend(L, "cc.LayerMultiplex", {{"createWithArray", layer_multiplex_createWithArray, false}});
    return 0;
}
