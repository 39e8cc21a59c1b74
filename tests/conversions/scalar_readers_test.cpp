// The scalar readers and their number rules over NaN, infinities, huge
// values, numeric strings, nil and absent arguments.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "LuaScalarConversions.h"
#include "LuaNumberRules.h"
#include "lua_harness.h"

namespace {

// Each reader widened to one result type; the out value starts as 77 so
// that an untouched value shows.
using IntegerReader = std::function<bool(lua_State*, int, long long*)>;

// T is named by the caller because the reader writes through a pointer to exactly that type; Read
// is deduced. Widening to long long keeps an unsigned 4294967295 positive, so signed and unsigned
// readers fit one table.
template <class T, class Read>
IntegerReader widen(Read read)
{
    return [read](lua_State* L, int index, long long* result) {
        T value = 77;
        bool ok = read(L, index, &value, "test");
        *result = static_cast<long long>(value);
        // The value is handed on even after a failure, which is how a row can expect 77.
        return ok;
    };
}

// Filled on the first call and then reused. The template argument has to match the out type of the
// reader beside it.
const std::map<std::string, IntegerReader>& integerReaders()
{
    static const std::map<std::string, IntegerReader> readers = {
        {"int32", widen<int>(read_lua_int32)},
        {"long", widen<long>(read_lua_long)},
        {"ssize", widen<ssize_t>(read_lua_ssize)},
        {"int64", widen<long long>(read_lua_int64)},
        {"uint32", widen<unsigned int>(read_lua_uint32)},
        {"size_t", widen<size_t>(read_lua_size_t)},
        {"uint16", widen<unsigned short>(read_lua_uint16)},
        {"uint8_as_uint16", widen<unsigned short>(read_lua_uint8_as_uint16)},
    };
    return readers;
}

// One row: a key of integerReaders(), the Lua expression, the result, and the value afterwards,
// which is 77 for a failed read.
struct IntegerCase {
    const char* reader;
    const char* lua;
    bool ok;
    long long expected;
};

const long long kIntMin = std::numeric_limits<int32_t>::min();
const long long kInt64Min = std::numeric_limits<int64_t>::min();

// Signed readers cut toward zero, so -3.9 gives -3 and 2147483647.9 still fits. NaN and anything
// out of range give the smallest value; long and ssize use the 32-bit limits too, so 3e9 gives
// kIntMin. Unsigned readers wrap: 2^32 + 5 gives 5, 65537 gives 1 in 16 bits, and 300 gives 44 in
// 8, while NaN gives 0. size_t also wraps at 2^32. Numeric strings pass, even hexadecimal ones
// with spaces around them, but nil, booleans, tables and '12a' fail.
const IntegerCase kIntegerCases[] = {
    {"int32", "3.9", true, 3},
    {"int32", "-3.9", true, -3},
    {"int32", "'12'", true, 12},
    {"int32", "' 0x10 '", true, 16},
    {"int32", "2147483647.9", true, 2147483647},
    {"int32", "-2147483648.5", true, kIntMin},
    {"int32", "2147483648", true, kIntMin},
    {"int32", "-2147483649", true, kIntMin},
    {"int32", "0/0", true, kIntMin},
    {"int32", "1/0", true, kIntMin},
    {"int32", "-1/0", true, kIntMin},
    {"int32", "nil", false, 77},
    {"int32", "true", false, 77},
    {"int32", "'12a'", false, 77},
    {"int32", "{}", false, 77},
    {"int32", "<absent>", false, 77},
    {"long", "1e10", true, kIntMin},
    {"long", "-7.5", true, -7},
    {"ssize", "-5", true, -5},
    {"ssize", "3e9", true, kIntMin},
    {"ssize", "nil", false, 77},
    {"int64", "2^62", true, 4611686018427387904LL},
    {"int64", "-2^63", true, kInt64Min},
    {"int64", "2^63", true, kInt64Min},
    {"int64", "0/0", true, kInt64Min},
    {"int64", "-1e300", true, kInt64Min},
    {"uint32", "-1", true, 4294967295LL},
    {"uint32", "2^32 + 5", true, 5},
    {"uint32", "4294967295.7", true, 4294967295LL},
    {"uint32", "0/0", true, 0},
    {"uint32", "1e300", true, 0},
    {"uint32", "'x'", false, 77},
    {"size_t", "-1", true, 4294967295LL},
    {"size_t", "2^32", true, 0},
    {"uint16", "65537", true, 1},
    {"uint16", "-1", true, 65535},
    {"uint8_as_uint16", "256", true, 0},
    {"uint8_as_uint16", "255.9", true, 255},
    {"uint8_as_uint16", "300", true, 44},
    {"uint8_as_uint16", "-1", true, 255},
    {"uint8_as_uint16", "3e9", true, 0},
    {"uint8_as_uint16", "<absent>", false, 77},
};

using ScalarReaders = LuaFixture;

TEST_F(ScalarReaders, IntegerRulesTable)
{
    for (const IntegerCase& c : kIntegerCases) {
        SCOPED_TRACE(std::string(c.reader) + " of " + c.lua);
        int index = push(c.lua);
        int top = lua_gettop(L);
        // Starts at 0, not 77, so a 77 afterwards comes from the reader's own untouched value.
        long long result = 0;
        EXPECT_EQ(integerReaders().at(c.reader)(L, index, &result), c.ok);
        EXPECT_EQ(result, c.expected);
        // A reader must leave the stack as it found it, also when it fails.
        EXPECT_EQ(lua_gettop(L), top);
        lua_settop(L, 0);
    }
}

TEST_F(ScalarReaders, NumberAndFloatRules)
{
    struct Case {
        const char* lua;
        bool ok;
        double expected;
    };
    const Case cases[] = {
        {"0.1", true, 0.1}, {"'1e3'", true, 1000}, {"-0.0", true, -0.0}, {"nil", false, 5}, {"<absent>", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        // The 5 is what failing rows expect, since neither nil nor an absent argument may write.
        double out = 5;
        EXPECT_EQ(read_lua_number(L, push(c.lua), &out), c.ok);
        EXPECT_EQ(out, c.expected);
        lua_settop(L, 0);
    }
    double one = 1;
    // A valid number waits at index 1, so the two failures below come from the null state and the
    // null out pointer.
    lua_pushnumber(L, 1);
    EXPECT_FALSE(read_lua_number(nullptr, 1, &one));
    EXPECT_FALSE(read_lua_number(L, 1, nullptr));

    // Narrowing rounds to the nearest float, so the double 0.1 must equal the literal 0.1f.
    EXPECT_EQ(lua_number_to_float(0.1), 0.1f);
    EXPECT_EQ(lua_number_to_float(FLT_MAX), FLT_MAX);
    // 1e39 lies beyond the largest float, about 3.4e38, and turns into an infinity that keeps the
    // sign.
    EXPECT_EQ(lua_number_to_float(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(lua_number_to_float(1e39), std::numeric_limits<float>::infinity());
    // Just above the largest float, still within half a unit of it.
    EXPECT_EQ(lua_number_to_float(static_cast<double>(FLT_MAX) * (1 + 1e-9)), FLT_MAX);
    // NaN compares unequal to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(lua_number_to_float(std::nan(""))));
}

TEST_F(ScalarReaders, BooleanAndString)
{
    struct BoolCase {
        const char* lua;
        bool ok;
        bool expected;
    };
    // nil reads as false and succeeds, but an absent argument fails. Lua's notion of truth is not
    // applied: 0 and 'true' are refused.
    const BoolCase bools[] = {
        {"nil", true, false}, {"true", true, true}, {"false", true, false}, {"0", false, true}, {"'true'", false, true},
        {"<absent>", false, true},
    };
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.lua);
        // Starts as true, so the false written for nil is visible and failing rows still show
        // true.
        bool out = true;
        EXPECT_EQ(read_lua_bool(L, push(c.lua), &out), c.ok);
        EXPECT_EQ(out, c.expected);
        lua_settop(L, 0);
    }

    struct StringCase {
        const char* lua;
        bool ok;
        std::string expected;
    };
    // nil gives empty text and a number its Lua spelling, while booleans and tables fail. The
    // length is respected: 'a\0b' arrives as three characters with the zero byte inside.
    const StringCase strings[] = {
        {"nil", true, ""},
        {"'abc'", true, "abc"},
        {"'a\\0b'", true, std::string("a\0b", 3)},
        {"1.5", true, "1.5"},
        {"true", false, "-"},
        {"{}", false, "-"},
        {"<absent>", false, "-"},
    };
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.lua);
        // The dash tells a failed read, which leaves it in place, from nil, which replaces it with
        // empty text.
        std::string out = "-";
        EXPECT_EQ(read_lua_string(L, push(c.lua), &out), c.ok);
        EXPECT_EQ(out, c.expected);
        lua_settop(L, 0);
    }

    // A number read as text is turned into a string in its slot.
    lua_pushnumber(L, 1.5);
    std::string text;
    // Lua converts the slot itself, so the caller's value changes type from number to string. On a
    // key during a lua_next walk, such a conversion would confuse the traversal.
    ASSERT_TRUE(read_lua_string(L, 1, &text));
    EXPECT_EQ(lua_type(L, 1), LUA_TSTRING);
}

} // namespace
