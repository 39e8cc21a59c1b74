// Reference ids, the object push with its type choice and rooting, removal
// of destroyed objects, and handler ids.
#include "tolua_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <typeinfo>

namespace {

using tolua_test::TNode;
using tolua_test::ToluaState;
using tolua_test::TSprite;
using tolua_test::TUnmapped;

// Follows an engine object through the records that tie it to its userdata, by pushing it,
// damaging or removing records, and reading the registry tables directly. Two tables go by
// reference id and hold the pointer and the type name; the root table and the userdata cache go by
// address. The helpers before the fixture fetch single entries or count them, so a test can see a
// stale record that the functions under test would not report. Later tests cover handler ids,
// argument tests and the stack dump, which share the same state.
int count_entries(lua_State* L, const char* table)
{
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    int n = 0;
    // A nil key starts the traversal. Each step leaves key and value; the value is popped and the
    // key stays for the next lua_next.
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++n;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return n;
}

// Pushes registry[table][key].
void push_entry(lua_State* L, const char* table, int key)
{
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    lua_pushinteger(L, key);
    lua_rawget(L, -2);
    // Drops the table from under the value, so the caller has exactly one value to pop, nil when
    // there is no entry.
    lua_remove(L, -2);
}

void push_root(lua_State* L, void* address)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_value_root");
    // Roots are keyed by the object's address as a light userdata, not by its id, so the caller
    // has to pass the cc::Ref address.
    lua_pushlightuserdata(L, address);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// True when the value at the top has the metatable registered as `type`; pops it.
bool pop_has_type(lua_State* L, const char* type)
{
    bool has = lua_getmetatable(L, -1);
    // lua_getmetatable pushes nothing when there is no metatable, so the two extra pops belong
    // inside this branch. Either way one value leaves the stack in total.
    if (has) {
        luaL_getmetatable(L, type);
        has = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return has;
}

class RefidTest : public testing::Test {
protected:
    ToluaState state;
    lua_State* L = state.L;
};

TEST_F(RefidTest, SecondPushReusesTheUserdataAndRecordsOnce)
{
    TNode* node = state.make<TNode>();
    EXPECT_EQ(refid_push_ref(L, node, "t.Node"), 0);
    // The second push names a base on purpose: it must find the same userdata, add no second
    // record and keep the type recorded by the first.
    EXPECT_EQ(refid_push_ref(L, node, "t.Base"), 0);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(node->_luaID, static_cast<int>(node->_ID));
    EXPECT_EQ(count_entries(L, "toluafix_refid_ptr_mapping"), 1);
    lua_pop(L, 2);

    push_entry(L, "toluafix_refid_ptr_mapping", node->_luaID);
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<cc::Ref*>(node));
    push_entry(L, "toluafix_refid_type_mapping", node->_luaID);
    EXPECT_STREQ(lua_tostring(L, -1), "t.Node");
    // The root table holds the userdata itself, which keeps it, and any peer set on it, alive
    // while no script refers to it.
    push_root(L, static_cast<cc::Ref*>(node));
    EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    lua_pop(L, 3);
}

TEST_F(RefidTest, RunTimeClassChoosesTheType)
{
    TSprite* sprite = state.make<TSprite>();
    // The name passed in is a default. The map entry for the object's run-time class comes first,
    // so a TSprite pushed as "t.Node" becomes "t.Sprite".
    refid_push_ref(L, sprite, "t.Node");
    EXPECT_TRUE(pop_has_type(L, "t.Sprite"));
    refid_push_ref(L, sprite, "t.Node");
    EXPECT_TRUE(pop_has_type(L, "t.Sprite")) << "a later push under a base keeps the derived type";

    refid_push_ref(L, state.make<TUnmapped>(), "t.Base");
    EXPECT_TRUE(pop_has_type(L, "t.Base")) << "a class without an entry takes the default";

    EXPECT_STREQ(lua_type_name_for_object(L, sprite, "t.Base"), "t.Sprite");
    const char* fallback = "t.Base";
    // Compares the pointers, not the text: without a map entry the caller's own string is handed
    // back.
    EXPECT_EQ(lua_type_name_for_object(L, state.make<TUnmapped>(), fallback), fallback);
    // A null object has no run-time class to look up and gives null, not the fallback.
    EXPECT_EQ(lua_type_name_for_object(L, nullptr, fallback), nullptr);
}

// Each state has its own type-name maps, reached from any of its threads;
// closing a state leaves the others' maps, and a later state starts empty.
TEST_F(RefidTest, TypeNameMapsBelongToTheirState)
{
    TSprite* sprite = state.make<TSprite>();
    lua_State* thread = lua_newthread(L);
    // Compares addresses, so both calls must return one and the same map, not two with equal
    // content.
    EXPECT_EQ(&lua_type_name_map(thread), &lua_type_name_map(L));
    lua_pop(L, 1);

    // A state opened in the second round may get the address of the one just closed; maps left
    // behind under that address would show up as not empty.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        lua_State* other = luaL_newstate();
        EXPECT_TRUE(lua_type_name_map(other).empty());
        EXPECT_TRUE(lua_type_cast_map(other).empty());
        // The same C++ class gets another name here, so an answer taken from the wrong state's map
        // is visible.
        lua_type_name_map(other)[typeid(TSprite).name()] = "o.Sprite";
        lua_type_cast_map(other)["Sprite"] = "o.Sprite";
        EXPECT_STREQ(lua_type_name_for_object(other, sprite, "t.Base"), "o.Sprite");
        EXPECT_STREQ(lua_type_name_for_object(L, sprite, "t.Base"), "t.Sprite");
        EXPECT_EQ(lua_type_cast_map(L).count("Sprite"), 0u);
        lua_close(other);
        EXPECT_STREQ(lua_type_name_for_object(L, sprite, "t.Base"), "t.Sprite");
    }
}

TEST_F(RefidTest, SecondPushUpgradesTheType)
{
    TSprite* sprite = state.make<TSprite>();
    // This plain push gives the userdata its t.Base metatable without a reference id. The push
    // after it must find that userdata in the cache, raise its type to t.Sprite and write the
    // records.
    tolua_pushusertype(L, static_cast<cc::Ref*>(sprite), "t.Base");
    refid_push_ref(L, sprite, "t.Node");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_TRUE(pop_has_type(L, "t.Sprite"));
    lua_pop(L, 1);
    push_entry(L, "toluafix_refid_type_mapping", sprite->_luaID);
    EXPECT_STREQ(lua_tostring(L, -1), "t.Sprite");
    lua_pop(L, 1);
}

TEST_F(RefidTest, PushUnderABaseOfTheCurrentTypeIsNotRooted)
{
    TSprite* sprite = state.make<TSprite>();
    void* address = static_cast<cc::Ref*>(sprite);
    tolua_pushusertype(L, address, "t.Sprite");
    // The userdata already has the more derived type, so it is reused with its metatable unchanged
    // and no root is written.
    push_usertype_rooted(L, address, "t.Node");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_TRUE(pop_has_type(L, "t.Sprite"));
    lua_pop(L, 1);
    push_root(L, address);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // Naming the type the userdata has does root it, which shows that the name in the push made
    // the difference above.
    push_usertype_rooted(L, address, "t.Sprite");
    lua_pop(L, 1);
    push_root(L, address);
    EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    lua_pop(L, 1);
}

TEST_F(RefidTest, NullAndUnregisteredPushesLeaveOneNil)
{
    int luaID = 0;
    // A null object gives -1, yet one nil is still pushed, so callers can count on one result on
    // the stack.
    EXPECT_EQ(refid_push_object(L, 7, &luaID, nullptr, "t.Node"), -1);
    EXPECT_TRUE(lua_isnil(L, -1));
    TNode* node = state.make<TNode>();
    // The object is valid here and the place for its Lua id is null; that is refused in the same
    // way.
    EXPECT_EQ(refid_push_object(L, node->_ID, nullptr, node, "t.Node"), -1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);

    // An unmapped class is needed: for a mapped one the entry in the type-name map would replace
    // "no.Such" and the push would succeed.
    TUnmapped* orphan = state.make<TUnmapped>();
    int top = lua_gettop(L);
    EXPECT_EQ(refid_push_ref(L, orphan, "no.Such"), 0);
    EXPECT_EQ(lua_gettop(L), top + 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // The push returned 0 but produced nil, so neither the object nor the tables may carry an id;
    // the removal below then finds nothing and gives -2.
    EXPECT_EQ(orphan->_luaID, 0);
    EXPECT_EQ(count_entries(L, "toluafix_refid_ptr_mapping"), 0);
    EXPECT_EQ(count_entries(L, "toluafix_refid_type_mapping"), 0);
    EXPECT_EQ(refid_remove_object(L, static_cast<int>(orphan->_ID)), -2);
}

TEST_F(RefidTest, RemovalDetachesTheUserdata)
{
    TNode* node = state.make<TNode>();
    refid_push_ref(L, node, "t.Node");
    int ud = lua_gettop(L);
    lua_newtable(L);
    // lua_setfenv takes the table off the stack, so the userdata is back on top at index `ud`.
    lua_setfenv(L, ud);                       // a peer
    // Id and address are copied now, as the object is deleted before the records are looked up.
    int refid = node->_luaID;
    void* address = static_cast<cc::Ref*>(node);

    EXPECT_EQ(state.destroy(node), 0);
    EXPECT_EQ(lua_gettop(L), ud);
    // The userdata outlives the object on the stack; its pointer is cleared, so scripts read a
    // null object instead of a dangling address.
    EXPECT_EQ(tolua_tousertype(L, ud, nullptr), nullptr);
    lua_getfenv(L, ud);
    // tolua marks a userdata without a peer by setting the registry as its environment.
    EXPECT_TRUE(lua_rawequal(L, -1, LUA_REGISTRYINDEX)) << "peer dropped";
    push_entry(L, "toluafix_refid_ptr_mapping", refid);
    push_entry(L, "toluafix_refid_type_mapping", refid);
    push_root(L, address);
    EXPECT_TRUE(lua_isnil(L, -1) && lua_isnil(L, -2) && lua_isnil(L, -3));
    lua_settop(L, ud - 1);
    EXPECT_EQ(refid_remove_object(L, refid), -2) << "second removal";
}

// One row of the removal table: breakRecords spoils one record between the push and the removal,
// and `result` and `message` are the code and the printed text that must follow. An empty message
// means nothing may be printed.
struct RemovalCase {
    const char* name;
    void (*breakRecords)(lua_State* L, int refid, void* address);
    int result;
    const char* message;  // printf form with (refid, address)
};

void keep_records(lua_State*, int, void*) {}

void drop_type(lua_State* L, int refid, void*)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_type_mapping");
    lua_pushinteger(L, refid);
    // Assigning nil deletes the entry, so the id keeps its pointer and loses its type name.
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Changes what the cache holds for an address. With keepSomething it stores a boolean, an entry
// that exists but is no userdata; without it the entry is gone. The removal must tell the two
// apart, with -1 and a message for the first and a silent -3 for the second.
void set_cache(lua_State* L, void* address, bool keepSomething)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
    lua_pushlightuserdata(L, address);
    if (keepSomething)
        lua_pushboolean(L, 1);
    else
        lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void drop_userdata(lua_State* L, int, void* address) { set_cache(L, address, false); }
void replace_userdata(lua_State* L, int, void* address) { set_cache(L, address, true); }

TEST_F(RefidTest, RemovalResultCodes)
{
    EXPECT_EQ(refid_remove_object(L, 0), -1);
    // An id that was not given out is told apart from the invalid id 0.
    EXPECT_EQ(refid_remove_object(L, 987654), -2);

    const RemovalCase rows[] = {
        {"consistent", keep_records, 0, ""},
        {"no type", drop_type, -1, "[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n"},
        {"no userdata", drop_userdata, -3, ""},
        {"no userdata block", replace_userdata, -1,
         "[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: t.Node\n"},
    };
    for (const RemovalCase& row : rows) {
        // A new object for each row, so records damaged by one case cannot affect the next.
        TNode* node = state.make<TNode>();
        refid_push_ref(L, node, "t.Node");
        lua_pop(L, 1);
        int refid = node->_luaID;
        void* address = static_cast<cc::Ref*>(node);
        row.breakRecords(L, refid, address);
        int top = lua_gettop(L);
        // Surrounds the removal alone, so the captured text is what that one call printed.
        testing::internal::CaptureStdout();
        int result = refid_remove_object(L, refid);
        std::string out = testing::internal::GetCapturedStdout();
        char expected[256];
        // The id and address are known only at run time, so the expected text is formatted here.
        // For the empty messages the extra arguments are ignored, as the C standard allows.
        std::snprintf(expected, sizeof expected, row.message, refid, address);
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(out, expected) << row.name;
        // Holds for the failing cases too: an early return must not leave a registry table on the
        // stack.
        EXPECT_EQ(lua_gettop(L), top) << row.name;
        node->_luaID = 0;                     // already detached
    }
}

TEST_F(RefidTest, HandlerIds)
{
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    lua_pushnumber(L, 3);
    int top = lua_gettop(L);
    // At -2 lies the function, at -1 the number, which is refused with 0. As 0 is no valid id,
    // callers can use it to mean no handler.
    int first = refid_ref_function(L, -2);
    EXPECT_GT(first, 0);
    EXPECT_EQ(refid_ref_function(L, -1), 0);
    int second = refid_ref_function(L, -2);
    EXPECT_EQ(second, first + 1) << "a refused value does not advance the counter";
    EXPECT_EQ(lua_gettop(L), top);

    refid_get_function(L, first);
    // With the fetched function on top, the original has moved from -2 to -3.
    EXPECT_TRUE(lua_rawequal(L, -1, -3));
    lua_pop(L, 1);
    refid_remove_function(L, first);
    refid_get_function(L, first);
    EXPECT_TRUE(lua_isnil(L, -1));
    // Both ids were made from one function, but each has its own entry, so removing the first
    // leaves the second working.
    refid_get_function(L, second);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_settop(L, 0);
}

TEST_F(RefidTest, FunctionArgumentTest)
{
    tolua_Error err{};
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    // Index 1 is the function and index 2 is missing. A missing table passes when the default is
    // 1, a missing function does not.
    EXPECT_TRUE(is_lua_function(L, 1, "LUA_FUNCTION", 0, &err));
    EXPECT_FALSE(is_lua_function(L, 2, "LUA_FUNCTION", 1, &err)) << "a default never admits a missing function";
    EXPECT_EQ(err.index, 2);
    EXPECT_EQ(err.array, 0);
    EXPECT_STREQ(err.type, "[not function]");
    EXPECT_TRUE(is_lua_table(L, 2, "LUA_TABLE", 1, &err));
    EXPECT_FALSE(is_lua_table(L, 1, "LUA_TABLE", 0, &err));
    lua_settop(L, 0);
}

TEST_F(RefidTest, StackDump)
{
    // The dump lists every slot and counts from the top, so the stack must be empty before the
    // four values go on.
    lua_settop(L, 0);
    lua_pushboolean(L, 1);
    lua_pushnumber(L, 2.5);
    lua_pushstring(L, "text");
    lua_newtable(L);
    testing::internal::CaptureStdout();
    lua_stack_dump(L, "here");
    // The table was pushed last and is therefore printed first, as -1. It appears by type name
    // alone, while strings, numbers and booleans also show their value. An empty line closes the
    // dump.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Total [4] in lua stack: here\n"
              "  [-1] table\n"
              "  [-2] string text\n"
              "  [-3] number 2.5\n"
              "  [-4] boolean true\n"
              "\n");
    lua_settop(L, 0);
}

} // namespace
