// Configuration shared by the functions of one cjson module table: its
// settings, the kept encode buffer, and the fixed texts of the module.
#pragma once

#include <climits>
#include <memory>

#include <lua.hpp>

#include "cjson_buffer.h"

namespace cjson {

enum class InvalidNumbers { Off, On, Null };

struct JsonConfig {
    bool encodeSparseConvert = false;
    int encodeSparseRatio = 2;
    int encodeSparseSafe = 10;
    int encodeMaxDepth = 1000;
    int decodeMaxDepth = 1000;
    InvalidNumbers encodeInvalidNumbers = InvalidNumbers::Off;
    int encodeNumberPrecision = 14;
    bool decodeInvalidNumbers = true;
    bool decodeLuaNil = true;
    // present while encode keep buffer is on
    std::unique_ptr<JsonBuffer> encodeBuffer = std::make_unique<JsonBuffer>();
};

// Fixed texts of the module.
namespace text {
constexpr const char* kNoConfig = "BUG: Unable to fetch CJSON configuration";
constexpr const char* kExpectOneArgument = "expected 1 argument";
constexpr const char* kTooManyArguments = "found too many arguments";
constexpr const char* kIntegerRange = "expected integer between %d and %d";
constexpr const char* kCannotSerialise = "Cannot serialise %s: %s";
constexpr const char* kExcessiveNesting = "Cannot serialise, excessive nesting (%d)";
constexpr const char* kNotFinite = "must not be NaN or Infinity";
constexpr const char* kSparseArray = "excessively sparse array";
constexpr const char* kBadKey = "table key must be a number or string";
constexpr const char* kUnsupportedType = "type not supported";
constexpr const char* kUtf16 = "JSON parser does not support UTF-16 or UTF-32";
constexpr const char* kTooDeep = "Found too many nested data structures (%d) at character %d";
constexpr const char* kExpected = "Expected %s but found %s at character %d";
constexpr const char* kProtectedCall = "Memory allocation error in CJSON protected call";
// token errors of the decoder
constexpr const char* kInvalidToken = "invalid token";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kEndOfString = "unexpected end of string";
constexpr const char* kInvalidEscape = "invalid escape code";
constexpr const char* kInvalidUnicode = "invalid unicode escape code";
// what the decoder expected
constexpr const char* kExpectValue = "value";
constexpr const char* kExpectKey = "object key string";
constexpr const char* kExpectColon = "colon";
constexpr const char* kExpectObjectNext = "comma or object end";
constexpr const char* kExpectArrayNext = "comma or array end";
constexpr const char* kExpectEnd = "the end";
} // namespace text

// The configuration held as upvalue 1 of the running function; raises when absent.
inline JsonConfig* fetchConfig(lua_State* L)
{
    auto* cfg = static_cast<JsonConfig*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!cfg)
        luaL_error(L, text::kNoConfig);
    return cfg;
}

// cjson.encode(value) -> text
int json_encode(lua_State* L);
// cjson.decode(text) -> value
int json_decode(lua_State* L);

} // namespace cjson
