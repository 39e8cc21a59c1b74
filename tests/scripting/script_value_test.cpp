// Tagged script values: ownership of objects and their pushes to Lua.
#include "ScriptValue.h"
#include "engine_fixture.h"

#include <lua.hpp>

// Checks the reference counts that script values keep on an object, then the Lua tables they turn
// into. The first test counts references while values are copied, reassigned and nested; the
// second pushes a nested dictionary and inspects it from a Lua chunk.
TEST_F(EngineTest, ObjectValuesHoldOneReferenceEach)
{
    auto* object = new Probe();
    {
        ScriptValue value = ScriptValue::fromObject(object, "cc.Node");
        EXPECT_EQ(object->getReferenceCount(), 2u);
        {
            ScriptValue copy = value;
            EXPECT_EQ(object->getReferenceCount(), 3u);
            copy = copy;
            EXPECT_EQ(object->getReferenceCount(), 3u) << "self-assignment";
            copy = ScriptValue::fromInt(1);
            EXPECT_EQ(object->getReferenceCount(), 2u);
        }
        ScriptValueArray objects{value, value};
        ScriptValueDict dict{{"objects", ScriptValue::fromArray(objects)}};
        ScriptValue nested = ScriptValue::fromDict(dict);
        // The first 2 is the reference from new plus the one in value. Copying a container copies
        // its elements, so objects, dict and nested add two each, giving 8.
        EXPECT_EQ(object->getReferenceCount(), 2u + 2u + 2u + 2u); // value, objects, dict, nested
    }
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

TEST_F(EngineTest, ValuesPushAsTablesOfTheirKinds)
{
    auto* object = new Probe();
    // The null string must arrive as an empty text; a nil there would leave a hole in the array.
    ScriptValueArray list{ScriptValue::fromInt(3), ScriptValue::fromFloat(0.5f), ScriptValue::fromBool(true),
                          ScriptValue::fromString(nullptr), ScriptValue::fromObject(object, "cc.Node")};
    ScriptValueDict dict{{"list", ScriptValue::fromArray(list)},
                         {"empty", ScriptValue::fromDict({})},
                         {"none", ScriptValue::fromArray({})},
                         {"name", ScriptValue::fromString("spine")}};
    stack->pushScriptValue(ScriptValue::fromDict(dict));
    lua_setglobal(L, "pushed");
    EXPECT_TRUE(check(R"(
        local l = pushed.list
        expect_eq(#l, 5, 'array length')
        expect_eq(l[1], 3, 'int'); expect_eq(l[2], 0.5, 'float'); expect_eq(l[3], true, 'bool')
        expect_eq(l[4], '', 'null text'); expect_eq(tolua.type(l[5]), 'cc.Node', 'object')
        expect_eq(next(pushed.empty), nil, 'empty dictionary')
        expect_eq(type(pushed.none), 'table', 'empty array'); expect_eq(next(pushed.none), nil, 'empty array')
        expect_eq(pushed.name, 'spine', 'string')
        pushed = nil
    )"));
    // The containers hold references too, and drop them before the test gives up its own.
    list.clear();
    dict.clear();
    object->release();
}
