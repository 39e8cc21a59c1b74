// Ownership of tagged values: strings, dictionaries and arrays are owned and
// deep-copied; an object value holds one reference to its engine object.
#include "ScriptValue.h"

#include "base/Checks.h"
#include "base/Ref.h"

#include <utility>

// Takes over the pointers without allocating or retaining. The source must then be reset to
// integer 0, or its destructor would free the same storage or drop the same reference a second
// time.
ScriptValue::ScriptValue(ScriptValue&& other) noexcept : _value(other._value), _kind(other._kind), _typeName(other._typeName)
{
    other._kind = ScriptValueKind::Integer;
    other._value.i = 0;
    other._typeName = nullptr;
}

ScriptValue& ScriptValue::operator=(const ScriptValue& other)
{
    // Without this test, assigning a value to itself would delete the string or container that
    // copyFrom is about to read.
    if (this != &other) {
        release();
        copyFrom(other);
    }
    return *this;
}

ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept
{
    if (this != &other) {
        // What this value owned goes first, as the next lines overwrite the only pointers to it.
        release();
        _value = other._value;
        _kind = other._kind;
        _typeName = other._typeName;
        other._kind = ScriptValueKind::Integer;
        other._value.i = 0;
        other._typeName = nullptr;
    }
    return *this;
}

ScriptValue ScriptValue::fromInt(int value)
{
    ScriptValue v;
    v._value.i = value;
    return v;
}

ScriptValue ScriptValue::fromFloat(float value)
{
    ScriptValue v;
    v._kind = ScriptValueKind::Float;
    v._value.f = value;
    return v;
}

ScriptValue ScriptValue::fromBool(bool value)
{
    ScriptValue v;
    v._kind = ScriptValueKind::Boolean;
    v._value.b = value;
    return v;
}

ScriptValue ScriptValue::fromString(const std::string& value)
{
    ScriptValue v;
    v._kind = ScriptValueKind::String;
    v._value.s = new std::string(value);
    return v;
}

ScriptValue ScriptValue::fromString(const char* value) { return fromString(std::string(value ? value : "")); }

ScriptValue ScriptValue::fromDict(const ScriptValueDict& value)
{
    ScriptValue v;
    v._kind = ScriptValueKind::Dict;
    // Copying the map copies each nested value through copyFrom, so the whole tree is duplicated
    // and objects inside it are retained once more.
    v._value.d = new ScriptValueDict(value);
    return v;
}

ScriptValue ScriptValue::fromArray(const ScriptValueArray& value)
{
    ScriptValue v;
    v._kind = ScriptValueKind::Array;
    v._value.a = new ScriptValueArray(value);
    return v;
}

ScriptValue ScriptValue::fromObject(cc::Ref* object, const std::string& typeName)
{
    CC_CHECK(object != nullptr);
    ScriptValue v;
    v._kind = ScriptValueKind::Object;
    v._value.o = object;
    // Paired with the release of the object in release().
    object->retain();
    v._typeName = new std::string(typeName);
    return v;
}

ScriptValue ScriptValue::fromObject(cc::Ref* object, const char* typeName)
{
    // A null name becomes "", so typeName() has a string to refer to for an object value.
    return fromObject(object, std::string(typeName ? typeName : ""));
}

// Frees by kind and ends as integer 0, so a second call does nothing. Deleting a dictionary or
// array runs the destructors of its elements, which release nested values in turn.
void ScriptValue::release()
{
    switch (_kind) {
    case ScriptValueKind::String: delete _value.s; break;
    case ScriptValueKind::Dict: delete _value.d; break;
    case ScriptValueKind::Array: delete _value.a; break;
    case ScriptValueKind::Object:
        _value.o->release();
        delete _typeName;
        _typeName = nullptr;
        break;
    default: break;
    }
    _kind = ScriptValueKind::Integer;
    _value.i = 0;
}

// Overwrites the fields without freeing them, so this value must own nothing yet: it is either
// being constructed or has just been released.
void ScriptValue::copyFrom(const ScriptValue& other)
{
    _kind = other._kind;
    switch (_kind) {
    case ScriptValueKind::String: _value.s = new std::string(*other._value.s); break;
    case ScriptValueKind::Dict: _value.d = new ScriptValueDict(*other._value.d); break;
    case ScriptValueKind::Array: _value.a = new ScriptValueArray(*other._value.a); break;
    case ScriptValueKind::Object:
        _value.o = other._value.o;
        _value.o->retain();
        // The name is copied, not shared, because each object value deletes its own in release().
        _typeName = new std::string(*other._typeName);
        break;
    default: _value = other._value; break;
    }
}
