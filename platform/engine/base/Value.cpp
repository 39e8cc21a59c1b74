// Value storage and the conversions between its kinds.
#include "base/Value.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

namespace cc {

const Value Value::Null;

namespace {

// Truncation toward zero when the result fits, else INT_MIN (NaN included).
int doubleToInt(double d)
{
    // The bounds lie one beyond int's range because truncation comes after: 2147483647.9 still
    // gives 2147483647, and -2147483648.5 gives INT_MIN. The test precedes the cast, which is
    // undefined for values that do not fit.
    return d > -2147483649.0 && d < 2147483648.0 ? static_cast<int>(d) : INT_MIN;
}

// Low 32 bits of the truncation to a signed 64-bit integer (INT64_MIN out of range).
unsigned int doubleToUnsigned(double d)
{
    // NaN fails both comparisons and so takes the INT64_MIN branch.
    int64_t wide = d > -9223372036854775808.0 && d < 9223372036854775808.0 ? static_cast<int64_t>(d) : INT64_MIN;
    // Going through 64 bits makes negatives wrap: -1.5 becomes -1 and then 4294967295, while
    // 4294967297.0 gives 1. INT64_MIN has zero low bits, so out-of-range input ends as 0.
    return static_cast<unsigned int>(static_cast<uint64_t>(wide));
}

// Leading integer of a text as atoi reads it; out of int range gives INT_MIN.
long long parseInteger(const std::string& text)
{
    // Leading blanks and a sign are accepted and reading stops at the first other character:
    // "12ab" gives 12, "ab" gives 0. Values beyond 64 bits saturate, which textToInt then sees as
    // out of int range.
    return std::strtoll(text.c_str(), nullptr, 10);
}

int textToInt(const std::string& text)
{
    long long v = parseInteger(text);
    return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : INT_MIN;
}

double textToDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// The classic locale fixes the decimal point as '.' without digit grouping, whatever the global
// locale is.
template <class T>
std::string fixed(T value, int precision)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(precision) << value;
    return out.str();
}

} // namespace

Value::Value(unsigned char v) : _type(Type::BYTE) { _field.byteVal = v; }
Value::Value(int v) : _type(Type::INTEGER) { _field.intVal = v; }
Value::Value(unsigned int v) : _type(Type::UNSIGNED) { _field.unsignedVal = v; }
Value::Value(float v) : _type(Type::FLOAT) { _field.floatVal = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _field.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN) { _field.boolVal = v; }
// A null pointer becomes an empty text, so a STRING value always has a string to point to.
Value::Value(const char* v) : _type(Type::STRING) { _field.strVal = new std::string(v ? v : ""); }
Value::Value(const std::string& v) : _type(Type::STRING) { _field.strVal = new std::string(v); }
Value::Value(std::string&& v) : _type(Type::STRING) { _field.strVal = new std::string(std::move(v)); }
Value::Value(const ValueVector& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }
Value::Value(ValueVector&& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(std::move(v)); }
Value::Value(const ValueMap& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(v); }
Value::Value(ValueMap&& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(std::move(v)); }
Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new ValueMapIntKey(v); }
Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP)
{
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

// Built on assignment, which clears this value first; _type and _field must therefore already hold
// the empty state when the body runs, or clear would delete a stray pointer.
Value::Value(const Value& other)
{
    *this = other;
}

Value::Value(Value&& other) noexcept
{
    *this = std::move(other);
}

Value::~Value()
{
    clear();
}

Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;
    // Owning kinds go to the overload for their content, which makes a deep copy; copying the
    // pointer alone would have two values delete one object.
    switch (other._type) {
    case Type::STRING: *this = *other._field.strVal; break;
    case Type::VECTOR: *this = *other._field.vectorVal; break;
    case Type::MAP: *this = *other._field.mapVal; break;
    case Type::INT_KEY_MAP: *this = *other._field.intKeyMapVal; break;
    default: {
        // other may live inside this value's container: copy it out first.
        auto field = other._field;
        Type type = other._type;
        clear();
        _field = field;
        _type = type;
        break;
    }
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        // Takes over the pointer without allocating, which is why the move can be noexcept.
        auto field = other._field;
        Type type = other._type;
        // The source gives up its content before clear runs. It may be an element of this value's
        // own container, which clear destroys; if it still owned the pointer, the content just
        // taken would be deleted with it.
        other._field = {};
        other._type = Type::NONE;
        clear();
        _field = field;
        _type = type;
    }
    return *this;
}

// Deletes the content by kind, with nested values going through their own destructors, and leaves
// the value as NONE. An owning kind added to Type needs a case here, or its content leaks.
void Value::clear()
{
    switch (_type) {
    case Type::STRING: delete _field.strVal; break;
    case Type::VECTOR: delete _field.vectorVal; break;
    case Type::MAP: delete _field.mapVal; break;
    case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
    default: break;
    }
    _field = {};
    _type = Type::NONE;
}

// Sets the kind while the field is still empty. For owning kinds the pointer is null until the
// caller stores one, so that store must follow at once; callers allocate beforehand so that
// nothing can throw in between.
void Value::reset(Type type)
{
    clear();
    _type = type;
}

// Scalars arrive by value, so an argument read from this value's own container is already copied
// when reset destroys it.
Value& Value::operator=(unsigned char v) { reset(Type::BYTE); _field.byteVal = v; return *this; }
Value& Value::operator=(int v) { reset(Type::INTEGER); _field.intVal = v; return *this; }
Value& Value::operator=(unsigned int v) { reset(Type::UNSIGNED); _field.unsignedVal = v; return *this; }
Value& Value::operator=(float v) { reset(Type::FLOAT); _field.floatVal = v; return *this; }
Value& Value::operator=(double v) { reset(Type::DOUBLE); _field.doubleVal = v; return *this; }
Value& Value::operator=(bool v) { reset(Type::BOOLEAN); _field.boolVal = v; return *this; }

Value& Value::operator=(const char* v)
{
    // The temporary string is made first, so v may point into the text this value currently holds.
    return *this = std::string(v ? v : "");
}

// Container and text assignments build the new content before dropping the
// old, so assigning a value's own element to it is safe.
Value& Value::operator=(const std::string& v)
{
    auto* copy = new std::string(v);
    reset(Type::STRING);
    _field.strVal = copy;
    return *this;
}

Value& Value::operator=(std::string&& v)
{
    // The content is moved out before reset, as v may belong to an element that reset destroys.
    auto* moved = new std::string(std::move(v));
    reset(Type::STRING);
    _field.strVal = moved;
    return *this;
}

Value& Value::operator=(const ValueVector& v)
{
    auto* copy = new ValueVector(v);
    reset(Type::VECTOR);
    _field.vectorVal = copy;
    return *this;
}

Value& Value::operator=(ValueVector&& v)
{
    auto* moved = new ValueVector(std::move(v));
    reset(Type::VECTOR);
    _field.vectorVal = moved;
    return *this;
}

Value& Value::operator=(const ValueMap& v)
{
    auto* copy = new ValueMap(v);
    reset(Type::MAP);
    _field.mapVal = copy;
    return *this;
}

Value& Value::operator=(ValueMap&& v)
{
    auto* moved = new ValueMap(std::move(v));
    reset(Type::MAP);
    _field.mapVal = moved;
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v)
{
    auto* copy = new ValueMapIntKey(v);
    reset(Type::INT_KEY_MAP);
    _field.intKeyMapVal = copy;
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v)
{
    auto* moved = new ValueMapIntKey(std::move(v));
    reset(Type::INT_KEY_MAP);
    _field.intKeyMapVal = moved;
    return *this;
}

// Kinds must match, with no conversion: an INTEGER 1 and a BYTE 1 are unequal. Containers compare
// element by element, coming back here for nested values.
bool Value::operator==(const Value& v) const
{
    if (this == &v)
        return true;
    if (_type != v._type)
        return false;
    switch (_type) {
    case Type::NONE: return true;
    case Type::BYTE: return _field.byteVal == v._field.byteVal;
    case Type::INTEGER: return _field.intVal == v._field.intVal;
    case Type::UNSIGNED: return _field.unsignedVal == v._field.unsignedVal;
    case Type::BOOLEAN: return _field.boolVal == v._field.boolVal;
    case Type::STRING: return *_field.strVal == *v._field.strVal;
    // The tolerance is absolute, about 1.2e-7 for floats. It does not grow with the numbers: from
    // 2 upward neighbouring floats lie further apart than that, so only identical ones match.
    case Type::FLOAT: return std::fabs(_field.floatVal - v._field.floatVal) <= FLT_EPSILON;
    case Type::DOUBLE: return std::fabs(_field.doubleVal - v._field.doubleVal) <= DBL_EPSILON;
    case Type::VECTOR: return *_field.vectorVal == *v._field.vectorVal;
    case Type::MAP: return *_field.mapVal == *v._field.mapVal;
    case Type::INT_KEY_MAP: return *_field.intKeyMapVal == *v._field.intKeyMapVal;
    }
    return false;
}

// Keeps the low 8 bits of whole numbers: 300 gives 44 and -1 gives 255. Texts and fractions pass
// through int first, so one outside int's range becomes INT_MIN and ends as 0.
unsigned char Value::asByte() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return static_cast<unsigned char>(_field.intVal);
    case Type::UNSIGNED: return static_cast<unsigned char>(_field.unsignedVal);
    case Type::STRING: return static_cast<unsigned char>(textToInt(*_field.strVal));
    case Type::FLOAT: return static_cast<unsigned char>(doubleToInt(_field.floatVal));
    case Type::DOUBLE: return static_cast<unsigned char>(doubleToInt(_field.doubleVal));
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    default: return 0;
    }
}

int Value::asInt() const
{
    switch (_type) {
    case Type::INTEGER: return _field.intVal;
    case Type::BYTE: return _field.byteVal;
    // Values above INT_MAX wrap to negatives: 4294967295 reads as -1.
    case Type::UNSIGNED: return static_cast<int>(_field.unsignedVal);
    case Type::STRING: return textToInt(*_field.strVal);
    case Type::FLOAT: return doubleToInt(_field.floatVal);
    case Type::DOUBLE: return doubleToInt(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    default: return 0;
    }
}

unsigned int Value::asUnsignedInt() const
{
    switch (_type) {
    case Type::UNSIGNED: return _field.unsignedVal;
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return static_cast<unsigned int>(_field.intVal);
    // Cut to the low 32 bits with no range test, unlike asInt: "-1" gives 4294967295 and
    // "4294967297" gives 1.
    case Type::STRING: return static_cast<unsigned int>(static_cast<unsigned long long>(parseInteger(*_field.strVal)));
    case Type::FLOAT: return doubleToUnsigned(_field.floatVal);
    case Type::DOUBLE: return doubleToUnsigned(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1u : 0u;
    default: return 0;
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::FLOAT: return _field.floatVal;
    case Type::STRING: return static_cast<float>(textToDouble(*_field.strVal));
    // The other kinds go through double, which holds each 32-bit integer exactly, and are rounded
    // once: 16777217 becomes 16777216.
    default: return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::DOUBLE: return _field.doubleVal;
    case Type::FLOAT: return _field.floatVal;
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return _field.intVal;
    case Type::UNSIGNED: return _field.unsignedVal;
    case Type::STRING: return textToDouble(*_field.strVal);
    case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
    // NONE and the containers read as zero.
    default: return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BOOLEAN: return _field.boolVal;
    case Type::BYTE: return _field.byteVal != 0;
    case Type::INTEGER: return _field.intVal != 0;
    case Type::UNSIGNED: return _field.unsignedVal != 0;
    case Type::FLOAT: return _field.floatVal != 0.0f;
    case Type::DOUBLE: return _field.doubleVal != 0.0;
    // Text is true unless it is exactly "0" or "false"; "0.0" and "False" are both true.
    case Type::STRING: return !(*_field.strVal == "0" || *_field.strVal == "false");
    default: return false;
    }
}

std::string Value::asString() const
{
    switch (_type) {
    case Type::STRING: return *_field.strVal;
    case Type::BYTE: return std::to_string(_field.byteVal);
    case Type::INTEGER: return std::to_string(_field.intVal);
    case Type::UNSIGNED: return std::to_string(_field.unsignedVal);
    // The number of decimals is fixed, so 0.5f gives "0.5000000". Magnitudes well below 1e-7 print
    // as zero, so this text does not always read back to the same number.
    case Type::FLOAT: return fixed(_field.floatVal, 7);
    case Type::DOUBLE: return fixed(_field.doubleVal, 16);
    case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
    // Containers give an empty text here; getDescription is the one that prints their content.
    default: return std::string();
    }
}

namespace {
// One object per thread and container type, emptied at each call. What a caller wrote into it is
// gone at the next mismatched access of the same type, and references from earlier calls see that
// too.
template <class C>
C& scratch()
{
    static thread_local C value;
    value.clear();
    return value;
}

// Shared by all callers and never changed, so unlike scratch it needs neither clearing nor a copy
// per thread.
template <class C>
const C& emptyOf()
{
    static const C value;
    return value;
}
} // namespace

ValueVector& Value::asValueVector()
{
    // On another kind the caller gets the scratch container: writes to it do not reach this value,
    // and the kind does not change. Assign a ValueVector first to fill a value in place.
    return _type == Type::VECTOR ? *_field.vectorVal : scratch<ValueVector>();
}

const ValueVector& Value::asValueVector() const
{
    return _type == Type::VECTOR ? *_field.vectorVal : emptyOf<ValueVector>();
}

ValueMap& Value::asValueMap()
{
    return _type == Type::MAP ? *_field.mapVal : scratch<ValueMap>();
}

const ValueMap& Value::asValueMap() const
{
    return _type == Type::MAP ? *_field.mapVal : emptyOf<ValueMap>();
}

ValueMapIntKey& Value::asIntKeyMap()
{
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : scratch<ValueMapIntKey>();
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : emptyOf<ValueMapIntKey>();
}

namespace {
// Writes v at the current position and recurses for nested containers. The caller has already
// written the indent of the first line, so only inner lines and the closing bracket are indented
// here, two spaces per depth.
void describe(const Value& v, int depth, std::ostringstream& out)
{
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    const std::string inner(static_cast<size_t>(depth + 1) * 2, ' ');
    switch (v.getType()) {
    case Value::Type::NONE: out << "null"; break;
    // Quotes are added but characters inside the text are not escaped, so the output is for
    // reading and not for parsing.
    case Value::Type::STRING: out << '"' << v.asString() << '"'; break;
    case Value::Type::VECTOR:
        out << "[\n";
        for (const Value& e : v.asValueVector()) {
            out << inner;
            // One level deeper, so a nested container's closing bracket lines up with the line
            // that opened it.
            describe(e, depth + 1, out);
            out << "\n";
        }
        out << indent << "]";
        break;
    case Value::Type::MAP:
        out << "{\n";
        for (const auto& e : v.asValueMap()) {
            out << inner << e.first << ": ";
            describe(e.second, depth + 1, out);
            out << "\n";
        }
        out << indent << "}";
        break;
    case Value::Type::INT_KEY_MAP:
        out << "{\n";
        for (const auto& e : v.asIntKeyMap()) {
            out << inner << e.first << ": ";
            describe(e.second, depth + 1, out);
            out << "\n";
        }
        out << indent << "}";
        break;
    // Numbers and booleans print as asString gives them, a FLOAT with its seven decimals.
    default: out << v.asString(); break;
    }
}
} // namespace

std::string Value::getDescription() const
{
    std::ostringstream out;
    describe(*this, 0, out);
    return out.str();
}

} // namespace cc
