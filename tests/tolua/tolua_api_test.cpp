// Published behaviours of the binding API that later bindings rely on:
// type tests with their default rules, readers with defaults, the userdata
// cache, collectors and tolua_open.
#include "tolua_fixture.h"
#include "tolua_internal.h"
#include "tolua_receiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tolua_test::TNode;
using tolua_test::ToluaState;
using tolua_test::TSprite;

// Exercises the binding functions straight from C++: a test pushes values on the Lua stack, calls
// the function, and compares the result, the error record and the stack height afterwards. Stack
// indices are part of the data, so the order of the pushes decides what a later check reads, and
// an index past the top stands for a missing argument. GoogleTest builds a new fixture object for
// each test, so userdata, counters and registrations start afresh in `state`. Class numbers
// outlive that, being shared by the process, which is why some tests open and close a second state
// beside the fixture's own.
class ToluaApiTest : public testing::Test {
protected:
    ToluaState state;
    // Must stay declared after `state`: members are initialised in declaration order and this one
    // reads state.L.
    lua_State* L = state.L;
};

TEST_F(ToluaApiTest, UsertypeTestFollowsInheritanceAndDefaults)
{
    lua_settop(L, 0);
    refid_push_ref(L, state.make<TSprite>(), "t.Sprite");  // 1
    refid_push_ref(L, state.make<TNode>(), "t.Node");      // 2
    lua_pushnil(L);                                          // 3
    lua_pushnumber(L, 1);                                    // 4
    // Index 5 lies past the four pushed values, so `def` decides there: {5, "t.Node", 1} passes
    // and {5, "t.Node", 0} fails. A wrong value that is present is refused whatever the default,
    // as {4, "t.Node", 1} shows for the number, while nil at index 3 passes without one.
    struct Row {
        int index;
        const char* type;
        int def;
        int expected;
    } rows[] = {
        {1, "t.Node", 0, 1}, {1, "t.Base", 0, 1},  {1, "const t.Node", 0, 1}, {2, "t.Sprite", 0, 0},
        {3, "t.Node", 0, 1}, {4, "t.Node", 1, 0},  {5, "t.Node", 1, 1},       {5, "t.Node", 0, 0},
    };
    for (const Row& row : rows) {
        // A fresh zeroed record per row, so a refusal that wrote nothing cannot pass on the index
        // and type left by the row before.
        tolua_Error err{};
        EXPECT_EQ(tolua_isusertype(L, row.index, row.type, row.def, &err), row.expected)
            << row.index << " " << row.type << " def " << row.def;
        if (!row.expected) {
            EXPECT_EQ(err.index, row.index);
            EXPECT_STREQ(err.type, row.type);
        }
    }
    // The type tests may look at metatables and registry tables but have to pop what they pushed.
    EXPECT_EQ(lua_gettop(L), 4);
}

// The receiver test agrees with the usertype test for every kind of value at
// index 1, and keeps agreeing once derived passes are remembered.
TEST_F(ToluaApiTest, ReceiverTestAgreesWithTheUsertypeTest)
{
    TSprite* sprite = state.make<TSprite>();
    TNode* node = state.make<TNode>();
    int cell = 0;
    // The values are kept as functions that push them, since the receiver test reads index 1 and
    // each comparison needs a stack holding nothing but a newly pushed value.
    const std::vector<std::function<void()>> values = {
        [&] { refid_push_ref(L, sprite, "t.Sprite"); },
        [&] { refid_push_ref(L, node, "t.Node"); },
        [&] {
            // A table with a userdata under ".c_instance" counts as that object, whereas the next
            // entry, an empty table, has no instance to offer.
            lua_newtable(L);
            refid_push_ref(L, sprite, "t.Sprite");
            lua_setfield(L, -2, ".c_instance");
        },
        [&] { lua_newtable(L); },
        [&] { lua_pushlightuserdata(L, &cell); },
        [&] { lua_newuserdata(L, sizeof(void*)); },
        [&] { lua_pushnil(L); },
        [&] { lua_pushnumber(L, 1); },
    };
    // Holds the same characters as the literal "t.Node" at another address, so an answer that
    // depended on the pointer instead of the text would differ between the two entries.
    const std::string sameTextElsewhere = "t.Node";
    const char* const types[] = {"t.Sprite", "t.Node", "t.Base", "t.Blob", sameTextElsewhere.c_str(), "const t.Node"};
    // The first round may learn passes, the second repeats every combination with them in place.
    for (int round = 0; round < 2; ++round) {
        for (size_t v = 0; v < values.size(); ++v) {
            for (const char* type : types) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", value " << v << ", type " << type);
                lua_settop(L, 0);
                values[v]();
                tolua_Error err;
                // Nil is taken out by hand: tolua_isusertype accepts it as a null object, but a
                // receiver has to be a real one, so for the nil entry `expected` is false for
                // every type.
                const bool expected = lua_type(L, 1) != LUA_TNIL && tolua_isusertype(L, 1, type, 0, &err);
                // Pushed anew because a table may have been replaced by its instance on the stack;
                // the receiver test must meet the value in its first form.
                lua_settop(L, 0);
                values[v]();
                EXPECT_EQ(tolua_is_receiver(L, type), expected);
                EXPECT_EQ(lua_gettop(L), 1) << "stack unchanged";
                void* object = tolua_receiver_object(L, tolua_class_id(type), type);
                // The plain reader runs after `object` has been fetched, as it can change the slot
                // at index 1 itself.
                EXPECT_EQ(object, expected ? tolua_tousertype(L, 1, nullptr) : nullptr);
                EXPECT_EQ(lua_gettop(L), 1) << "stack unchanged";
            }
        }
    }
    lua_settop(L, 0);
}

// Class numbers are shared by the states of the process: each state's
// objects pass, and a closed state's metatables are forgotten.
TEST_F(ToluaApiTest, ClassNumbersServeSeveralStatesAndForgetAClosedOne)
{
    const int node = tolua_class_id("t.Node");
    const int sprite = tolua_class_id("t.Sprite");
    // Asking again for a name gives the number already handed out, so callers can keep it.
    EXPECT_EQ(tolua_class_id("t.Node"), node);
    EXPECT_NE(sprite, node);

    lua_settop(L, 0);
    TSprite* mine = state.make<TSprite>();
    refid_push_ref(L, mine, "t.Sprite");
    // The expected address is that of the cc::Ref part, the form in which refid_push_ref hands an
    // object to Lua.
    EXPECT_EQ(tolua_receiver_object(L, node, "t.Node"), static_cast<cc::Ref*>(mine));

    // This state is set up by hand with two classes. It has no refid tables and no t.Base, so what
    // it answers cannot come from the fixture's registrations.
    lua_State* other = luaL_newstate();
    tolua_open(other);
    tolua_usertype(other, "t.Node");
    tolua_usertype(other, "t.Sprite");
    tolua_module(other, nullptr, 0);
    tolua_beginmodule(other, nullptr);
    tolua_cclass(other, "Node", "t.Node", "", nullptr);
    tolua_cclass(other, "Sprite", "t.Sprite", "t.Node", nullptr);
    tolua_endmodule(other);
    int cell = 0;
    // The address of a local int serves as the object; the checks compare addresses and do not
    // read through them.
    tolua_pushusertype(other, &cell, "t.Sprite");
    lua_getmetatable(other, 1);
    // Kept as a bare address, to ask about the metatable again once its state is closed.
    const void* otherSprite = lua_topointer(other, -1);
    lua_pop(other, 1);
    // Both states are asked in turn under the same class numbers, so a pass learnt from one must
    // not displace or spoil the answer for the other.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(tolua_receiver_object(other, node, "t.Node"), &cell);
        EXPECT_EQ(tolua_receiver_object(other, sprite, "t.Sprite"), &cell);
        EXPECT_EQ(tolua_receiver_object(L, node, "t.Node"), static_cast<cc::Ref*>(mine));
        EXPECT_EQ(tolua_receiver_object(L, sprite, "t.Sprite"), static_cast<cc::Ref*>(mine));
    }
    EXPECT_TRUE(tolua_detail::is_class_metatable(node, otherSprite)) << "a derived pass is remembered";

    // More derived classes than remembered passes: each still passes, the
    // base class's other objects are refused.
    const int derivedCount = 2 * static_cast<int>(tolua_detail::ClassPasses::kSlots);
    // One cell per class gives each object an address of its own, so a mix-up between classes
    // shows. The vector has its full size from the start, which keeps those addresses valid.
    std::vector<int> cells(derivedCount);
    tolua_beginmodule(other, nullptr);
    for (int i = 0; i < derivedCount; ++i) {
        const std::string name = "t.Derived" + std::to_string(i);
        tolua_usertype(other, name.c_str());
        // Each new class derives from t.Sprite, so t.Node is two steps up and the pass has to come
        // through the chain.
        tolua_cclass(other, name.c_str(), name.c_str(), "t.Sprite", nullptr);
    }
    tolua_endmodule(other);
    int base = 0;
    // Registered as a type but given no base, so nothing links it to t.Node.
    tolua_usertype(other, "t.Other");
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < derivedCount; ++i) {
            lua_settop(other, 0);
            tolua_pushusertype(other, &cells[i], ("t.Derived" + std::to_string(i)).c_str());
            EXPECT_EQ(tolua_receiver_object(other, node, "t.Node"), &cells[i]) << i;
            // t.Blob has a number in the process but is not registered in this state; its check
            // must refuse the object even though t.Node has just accepted it.
            EXPECT_EQ(tolua_receiver_object(other, tolua_class_id("t.Blob"), "t.Blob"), nullptr) << i;
        }
        lua_settop(other, 0);
        tolua_pushusertype(other, &base, "t.Other");
        EXPECT_EQ(tolua_receiver_object(other, node, "t.Node"), nullptr);
    }
    lua_close(other);
    // After the close the allocator may hand the same address to another metatable, so a pass left
    // behind could admit objects of an unrelated class.
    EXPECT_FALSE(tolua_detail::is_class_metatable(node, otherSprite));
    EXPECT_FALSE(tolua_detail::is_class_metatable(sprite, otherSprite));
    // The sprite pushed at the start is still at index 1 of L, so closing the other state must
    // leave this answer unchanged.
    EXPECT_EQ(tolua_receiver_object(L, node, "t.Node"), static_cast<cc::Ref*>(mine)) << "learnt again";
    EXPECT_EQ(tolua_receiver_object(L, tolua_class_id("t.Blob"), "t.Blob"), nullptr);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

// A finalizer that runs while a state closes, after the state's block is
// collected, still gets answers, and the state leaves no pass behind.
namespace closing_check {
// Globals carry the results because a plain C function called by Lua cannot reach the test's
// locals.
int cell = 0;
const void* metatable = nullptr;
// Starts one past `cell`, which is neither null nor the expected address, so a finalizer that did
// not run can be told from one that was refused.
void* seen = &cell + 1;

int late_finalizer(lua_State* L)
{
    // The receiver check reads index 1, where Lua has put the userdata being finalized;
    // late_object is moved into that slot first.
    lua_getglobal(L, "late_object");
    lua_replace(L, 1);
    lua_getmetatable(L, 1);
    metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    seen = tolua_receiver_object(L, tolua_class_id("t.Node"), "t.Node");
    return 0;
}
} // namespace closing_check

TEST_F(ToluaApiTest, ReceiverCheckWhileAStateCloses)
{
    lua_State* other = luaL_newstate();
    lua_newuserdata(other, 1);                // made before the state's block: finalized after it
    lua_createtable(other, 0, 1);
    lua_pushcfunction(other, closing_check::late_finalizer);
    lua_setfield(other, -2, "__gc");
    lua_setmetatable(other, -2);
    // The global keeps the userdata reachable, so no collection before lua_close can run the
    // finalizer early.
    lua_setglobal(other, "finalized");
    tolua_open(other);
    tolua_usertype(other, "t.Node");
    tolua_module(other, nullptr, 0);
    tolua_beginmodule(other, nullptr);
    tolua_cclass(other, "Node", "t.Node", "", nullptr);
    tolua_endmodule(other);
    tolua_pushusertype(other, &closing_check::cell, "t.Node");
    lua_setglobal(other, "late_object");
    lua_close(other);
    EXPECT_EQ(closing_check::seen, &closing_check::cell);
    ASSERT_NE(closing_check::metatable, nullptr);
    // The check made inside the finalizer could have recorded a pass late in the close; that one
    // has to be gone too.
    EXPECT_FALSE(tolua_detail::is_class_metatable(tolua_class_id("t.Node"), closing_check::metatable));
}

// Slot 1 holds nil and slot 2 is missing, and the tests treat them differently. With no default,
// nil passes as string, boolean and userdata but not as number or table. tolua_isvaluenil wants a
// nil that is present, and tolua_isnoobj wants the slot to be absent.
TEST_F(ToluaApiTest, BasicTestsAcceptNilAsPublished)
{
    lua_settop(L, 0);
    lua_pushnil(L);
    tolua_Error err{};
    EXPECT_TRUE(tolua_isstring(L, 1, 0, &err));
    EXPECT_TRUE(tolua_isboolean(L, 1, 0, &err));
    EXPECT_TRUE(tolua_isuserdata(L, 1, 0, &err));
    EXPECT_FALSE(tolua_isnumber(L, 1, 0, &err));
    EXPECT_FALSE(tolua_istable(L, 1, 0, &err));
    EXPECT_TRUE(tolua_isvaluenil(L, 1, &err));
    EXPECT_FALSE(tolua_isvaluenil(L, 2, &err));
    EXPECT_TRUE(tolua_isvalue(L, 2, 1, &err));
    EXPECT_FALSE(tolua_isvalue(L, 2, 0, &err));
    EXPECT_TRUE(tolua_isnoobj(L, 2, &err));
    EXPECT_FALSE(tolua_isnoobj(L, 1, &err));
    EXPECT_STREQ(err.type, "[no object]");
}

TEST_F(ToluaApiTest, ReadersAndTheirDefaults)
{
    lua_settop(L, 0);
    TNode* node = state.make<TNode>();
    void* address = static_cast<cc::Ref*>(node);
    int cell = 0;
    refid_push_ref(L, node, "t.Node");  // 1
    lua_pushnil(L);                      // 2
    lua_pushlightuserdata(L, &cell);     // 3
    lua_newtable(L);                     // 4: a table with a C instance
    lua_pushvalue(L, 1);
    lua_setfield(L, 4, ".c_instance");
    // Differs from null, from &cell and from the object's address, so each result shows which way
    // the reader went.
    void* def = &cell + 1;

    EXPECT_EQ(tolua_tousertype(L, 1, def), address);
    EXPECT_EQ(tolua_tousertype(L, 2, def), nullptr) << "nil is a null object";
    EXPECT_EQ(tolua_tousertype(L, 3, def), nullptr) << "a light userdata is no boxed object";
    EXPECT_EQ(tolua_tousertype(L, 5, def), def) << "missing argument";
    EXPECT_EQ(tolua_touserdata(L, 3, def), &cell);
    EXPECT_EQ(tolua_touserdata(L, 1, def), address);
    // Comes after the other reads because it changes the stack: slot 4 holds the userdata from
    // here on.
    EXPECT_EQ(tolua_tousertype(L, 4, def), address);
    EXPECT_EQ(lua_type(L, 4), LUA_TUSERDATA) << "the table is replaced by its instance";

    // These need index 5 to be missing, so they stand before the table pushed further down takes
    // that slot.
    EXPECT_DOUBLE_EQ(tolua_tonumber(L, 5, 9.5), 9.5);
    EXPECT_STREQ(tolua_tostring(L, 5, "dflt"), "dflt");
    // A default stands in for a missing argument; a nil that was passed reads as a null string.
    EXPECT_EQ(tolua_tostring(L, 2, "dflt"), nullptr);
    EXPECT_EQ(tolua_toboolean(L, 5, 1), 1);
    // The value reader answers with a stack index, here 2, not with the value.
    EXPECT_EQ(tolua_tovalue(L, 2, 0), 2);

    lua_newtable(L);  // 5: {10, "x"}
    tolua_pushfieldnumber(L, 5, 1, 10);
    tolua_pushfieldstring(L, 5, 2, "x");
    EXPECT_DOUBLE_EQ(tolua_tofieldnumber(L, 5, 1, 0), 10);
    EXPECT_STREQ(tolua_tofieldstring(L, 5, 2, nullptr), "x");
    EXPECT_DOUBLE_EQ(tolua_tofieldnumber(L, 5, 3, -1), -1);
    EXPECT_EQ(lua_gettop(L), 5);
}

TEST_F(ToluaApiTest, PushReusesTheCachedUserdata)
{
    int a = 0, b = 0;
    tolua_pushusertype(L, &a, "t.Blob");
    tolua_pushusertype(L, &a, "t.Blob");
    tolua_pushusertype(L, &b, "t.Blob");
    // The stack holds a, a, b from the bottom: -3 and -2 must be one userdata, -1 another.
    EXPECT_TRUE(lua_rawequal(L, -2, -3));
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    tolua_pushusertype(L, nullptr, "t.Blob");
    EXPECT_TRUE(lua_isnil(L, -1));
    tolua_pushusertype(L, &a, "no.Such");
    EXPECT_TRUE(lua_isnil(L, -1)) << "an unregistered type pushes nil";
    lua_settop(L, 0);

    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
    lua_getmetatable(L, -1);
    lua_getfield(L, -1, "__mode");
    // Weak values let a cached userdata be collected once Lua drops it; a strong cache would keep
    // owned objects alive and their collectors would not run.
    EXPECT_STREQ(lua_tostring(L, -1), "v");
    lua_settop(L, 0);
}

TEST_F(ToluaApiTest, CollectorsRunForOwnedObjects)
{
    lua_settop(L, 0);
    tolua_pushusertype_and_takeownership(L, new tolua_test::Blob{1}, "t.Blob");
    // The push has already registered the collector. A second registration returns 0, so the
    // object is not given two owners.
    EXPECT_EQ(tolua_register_gc(L, 1), 0) << "owned once";
    lua_pushnil(L);
    EXPECT_EQ(tolua_register_gc(L, 2), 0) << "nothing to own";
    // The stack is a root for the collector, so the userdata has to leave it before the full
    // collection.
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(state.blobsCollected, 1);

    // The new Blob may land at the address just freed, so the cache and the ownership record of
    // the first must not get in its way.
    tolua_pushusertype_and_takeownership(L, new tolua_test::Blob{2}, "t.Blob");
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(state.blobsCollected, 2);
}

TEST_F(ToluaApiTest, OpenBuildsOnce)
{
    EXPECT_EQ(lua_gettop(L), 0) << "the registrations leave the stack balanced";
    lua_getglobal(L, "tolua");
    const void* module = lua_topointer(L, -1);
    lua_pop(L, 1);
    // The fixture has opened the library already; a second call must keep the same module table,
    // or functions and classes reached through it would be lost.
    tolua_open(L);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getglobal(L, "tolua");
    EXPECT_EQ(lua_topointer(L, -1), module);
    const char* functions[] = {"type", "takeownership", "releaseownership", "cast", "isnull",
                               "inherit", "setpeer", "getpeer", "getcfunction", "iskindof"};
    for (const char* name : functions) {
        lua_getfield(L, -1, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    for (const char* key : {"tolua_value_root", "tolua_super", "tolua_gc", "tolua_commonclass"}) {
        lua_getfield(L, LUA_REGISTRYINDEX, key);
        EXPECT_TRUE(lua_istable(L, -1)) << key;
        lua_pop(L, 1);
    }
}

} // namespace
