// Tagged values that native code hands to Lua handlers: numbers, booleans,
// strings, engine objects with their Lua type name, and nested dictionaries
// (ordered by key) and arrays (in insertion order) of such values.
#pragma once

#include <list>
#include <map>
#include <string>

namespace cc {
class Ref;
}

class ScriptValue;
using ScriptValueDict = std::map<std::string, ScriptValue>;
using ScriptValueArray = std::list<ScriptValue>;

enum class ScriptValueKind { Integer = 0, Float, Boolean, String, Dict, Array, Object };

class ScriptValue {
public:
    // An integer 0.
    ScriptValue() { _value.i = 0; }
    ScriptValue(const ScriptValue& other) { copyFrom(other); }
    ScriptValue(ScriptValue&& other) noexcept;
    ScriptValue& operator=(const ScriptValue& other);
    ScriptValue& operator=(ScriptValue&& other) noexcept;
    ~ScriptValue() { release(); }

    static ScriptValue fromInt(int value);
    static ScriptValue fromFloat(float value);
    static ScriptValue fromBool(bool value);
    static ScriptValue fromString(const std::string& value);
    static ScriptValue fromString(const char* value); // null gives ""
    static ScriptValue fromDict(const ScriptValueDict& value);
    static ScriptValue fromArray(const ScriptValueArray& value);
    // Retains the object, which must not be null.
    static ScriptValue fromObject(cc::Ref* object, const std::string& typeName);
    static ScriptValue fromObject(cc::Ref* object, const char* typeName);

    ScriptValueKind kind() const { return _kind; }
    int intValue() const { return _value.i; }
    float floatValue() const { return _value.f; }
    bool boolValue() const { return _value.b; }
    const std::string& stringValue() const { return *_value.s; }
    const ScriptValueDict& dictValue() const { return *_value.d; }
    const ScriptValueArray& arrayValue() const { return *_value.a; }
    cc::Ref* objectValue() const { return _value.o; }
    const std::string& typeName() const { return *_typeName; }

private:
    void release();
    void copyFrom(const ScriptValue& other);

    union {
        int i;
        float f;
        bool b;
        std::string* s;
        ScriptValueDict* d;
        ScriptValueArray* a;
        cc::Ref* o;
    } _value;
    ScriptValueKind _kind = ScriptValueKind::Integer;
    std::string* _typeName = nullptr;
};
