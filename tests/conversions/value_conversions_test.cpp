// Value, ValueVector, ValueMap and the integer-keyed map to and from Lua:
// element 1 deciding vector versus map, numbers always doubles, kinds without
// a Lua form left out, integer keys pushed as decimal text.
#include <string>

#include "LuaValueConversions.h"
#include "lua_harness.h"

namespace {

using ValueConversions = LuaFixture;
using cc::Value;
using cc::ValueMap;
using cc::ValueMapIntKey;
using cc::ValueVector;

TEST_F(ValueConversions, ReadValueTable)
{
    struct Case {
        const char* lua;
        Value expected;
    };
    // Seeds the output before each read. A row that expects it shows the reader returning true
    // without writing, which is the rule for a function, nil and an absent value.
    const Value untouched("untouched");
    // Without an element 1 a table reads as a map, so {} becomes an empty map and {[2] = 'x'} a
    // map whose key is the text "2".
    const Case cases[] = {
        {"3", Value(3.0)},
        {"'3'", Value("3")},
        {"false", Value(false)},
        {"{1, 2}", Value(ValueVector{Value(1.0), Value(2.0)})},
        {"{a = 1}", Value(ValueMap{{"a", Value(1.0)}})},
        {"{}", Value(ValueMap{})},
        {"{[2] = 'x'}", Value(ValueMap{{"2", Value("x")}})},
        {"{1, {b = {true}}}", Value(ValueVector{Value(1.0), Value(ValueMap{{"b", Value(ValueVector{Value(true)})}})})},
        {"print", untouched},
        {"nil", untouched},
        {"<absent>", untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        int index = push(c.lua);
        int top = lua_gettop(L);
        Value out = untouched;
        EXPECT_TRUE(read_lua_value(L, index, &out));
        EXPECT_EQ(out.getType(), c.expected.getType());
        EXPECT_TRUE(out == c.expected);
        EXPECT_EQ(lua_gettop(L), top);
        lua_settop(L, 0);
    }
    // The stack is empty here, yet the absent row above returned true, so it is the null output
    // that makes this read fail.
    EXPECT_FALSE(read_lua_value(L, 1, nullptr));
}

TEST_F(ValueConversions, ReadMapsAndVectors)
{
    ValueMap map;
    ASSERT_TRUE(read_lua_value_map(L, push("{a = 1, [5] = true, b = print, c = setmetatable({}, {})}"), &map));
    EXPECT_TRUE(Value(map) == Value(ValueMap{{"a", Value(1.0)}, {"5", Value(true)}, {"c", Value(ValueMap{})}}));
    // The source table must keep its numeric key. Turning a key into text in place on the stack
    // would also confuse lua_next during the walk.
    EXPECT_TRUE(holds("v[5] == true and v['5'] == nil"));
    EXPECT_FALSE(read_lua_value_map(L, push("1"), &map));

    ValueMapIntKey intKeys;
    // Keys go through an integer conversion: '7' gives 7, '12abc' gives 12, 1.5 gives 1 and z
    // gives 0. The five results differ, so no entry overwrites another.
    ASSERT_TRUE(read_lua_value_map_int_key(L, push("{[3] = 'x', ['7'] = 'y', z = 1, ['12abc'] = {}, [1.5] = {1}}"), &intKeys));
    // The size is checked before the lookups below, because operator[] adds a missing key and
    // would hide a lost entry.
    ASSERT_EQ(intKeys.size(), 5u);
    EXPECT_TRUE(intKeys[3] == Value("x"));
    EXPECT_TRUE(intKeys[7] == Value("y"));
    EXPECT_TRUE(intKeys[0] == Value(1.0));
    EXPECT_EQ(intKeys[12].getType(), Value::Type::MAP); // nested tables stay string-keyed
    EXPECT_TRUE(intKeys[1] == Value(ValueVector{Value(1.0)}));

    // The reader appends: "kept" stays in front and the function in the list is dropped without
    // leaving a gap.
    ValueVector vector{Value("kept")};
    ASSERT_TRUE(read_lua_value_vector(L, push("{1, 'a', print, true}"), &vector));
    EXPECT_TRUE(Value(vector) == Value(ValueVector{Value("kept"), Value(1.0), Value("a"), Value(true)}));
    EXPECT_FALSE(read_lua_value_vector(L, push("nil"), &vector));

    // A hole is never read as a value, whatever length Lua gives the table.
    ValueVector holed;
    ASSERT_TRUE(read_lua_value_vector(L, push("{1, nil, 'a'}"), &holed));
    // Lua may report length 1 or 3 for this table. Length 1 gives {1}; length 3 gives {1, 'a'}
    // with the hole skipped.
    ValueVector expected = holed.size() == 1 ? ValueVector{Value(1.0)} : ValueVector{Value(1.0), Value("a")};
    EXPECT_TRUE(Value(holed) == Value(expected));
}

TEST_F(ValueConversions, VarargsSkipTheReceiver)
{
    lua_settop(L, 0);
    push("{}"); // the object called
    push("1");
    push("print");
    push("'x'");
    ValueVector args;
    // The count of 3 leaves out the receiver at index 1, so the arguments are read from indexes 2
    // to 4 and the function among them is dropped.
    ASSERT_TRUE(read_lua_varargs_value_vector(L, 3, &args));
    EXPECT_TRUE(Value(args) == Value(ValueVector{Value(1.0), Value("x")}));
    EXPECT_FALSE(read_lua_varargs_value_vector(L, 0, &args));
    EXPECT_FALSE(read_lua_varargs_value_vector(nullptr, 3, &args));
}

TEST_F(ValueConversions, CyclicTableEndsWithinTheStack)
{
    // The table contains itself both as element 1 and under a name, so the descent has no natural
    // end and the reader must stop by itself. How deep it goes is not checked.
    ASSERT_TRUE(run("cycle = {}; cycle[1] = cycle; cycle.self = cycle"));
    lua_getglobal(L, "cycle");
    Value out;
    EXPECT_TRUE(read_lua_value(L, 1, &out));
    EXPECT_EQ(out.getType(), Value::Type::VECTOR);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(ValueConversions, PushTable)
{
    struct Case {
        const char* name;
        Value value;
        const char* check;
    };
    // The empty value and the byte have no Lua form. The two values left must move together to
    // indexes 1 and 2, since a nil in between would make a hole.
    ValueVector withNone{Value(1), Value(), Value("a"), Value(static_cast<unsigned char>(5))};
    const Case cases[] = {
        {"none", Value(), "v == nil"},
        {"byte", Value(static_cast<unsigned char>(5)), "v == nil"},
        {"integer", Value(-7), "v == -7"},
        {"float", Value(0.5f), "v == 0.5"},
        {"double", Value(0.1), "v == 0.1"},
        {"boolean", Value(true), "v == true"},
        {"string", Value("a"), "v == 'a'"},
        {"vector without gaps", Value(withNone), "keys(v) == '1,2' and v[1] == 1 and v[2] == 'a'"},
        {"map", Value(ValueMap{{"a", Value(1)}, {"n", Value()}, {"m", Value(ValueMap{{"x", Value(true)}})}}),
         "keys(v) == 'a,m' and v.m.x == true"},
        {"int-keyed map", Value(ValueMapIntKey{{12, Value("a")}, {-3, Value(ValueVector{Value(2)})}}),
         "keys(v) == '-3,12' and v['12'] == 'a' and v[12] == nil and v['-3'][1] == 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        push_lua_value(L, c.value);
        // One slot is used even for a kind without a Lua form, which is pushed as nil.
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_TRUE(holds(c.check));
        lua_settop(L, 0);
    }
}

} // namespace
