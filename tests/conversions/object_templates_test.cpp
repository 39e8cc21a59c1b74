// The object, vector and map templates over a test hierarchy: the run-time
// class wins without a walk up its bases, nil reads as null, an absent
// argument fails, unregistered elements are dropped without holes, and
// elements of another class are not read as T.
#include <functional>
#include <string>

#include "LuaObjectConversions.h"
#include "lua_harness.h"
#include "test_classes.h"

namespace {

// Pushed as a TPlain under the name t.Unknown, for the case where no Lua class can be found.
struct TPlainSecret : TPlain {
};

class ObjectTemplates : public LuaFixture {
protected:
    // The base class is constructed first, so L is already open when the classes are registered on
    // it.
    ObjectTemplates() { register_test_classes(L); }
    ~ObjectTemplates() override
    {
        // A destructor body runs before the members are destroyed, whereas the base destructor
        // runs after them. Left to the base, the closing would come when the objects below are
        // already gone.
        closeState();
    }

    // The Lua type of the value on top, through tolua.type.
    std::string type_on_top()
    {
        // Stack on entry to the call: the value, the tolua table, the function, then a copy of the
        // value, which sat at -3 before it was copied. The call replaces function and argument
        // with the type name, so popping two removes the name and the table and leaves the value
        // on top again.
        lua_getglobal(L, "tolua");
        lua_getfield(L, -1, "type");
        lua_pushvalue(L, -3);
        lua_call(L, 1, 1);
        std::string type = lua_tostring(L, -1);
        lua_pop(L, 2);
        return type;
    }

    // Objects outlive the state (closed first by the destructor above).
    TNode node;
    TSprite sprite;
    TLayer layer;
    TSecretSprite secret;
    TOther other;
    TPlainChild plainChild;
    TValue value;
};

// Each case pushes one object through a declared C++ type and a declared Lua name, then asks Lua
// which class it got. A registered run-time class beats the declared name, which serves only as
// the fallback.
TEST_F(ObjectTemplates, PushUnderTheRunTimeClass)
{
    struct Case {
        const char* name;
        std::function<void()> push;
        const char* type;
    };
    // The last case passes the name t.Other for a TValue and still expects t.Value: the class
    // registered for the C++ type wins over the caller's name even without virtual functions.
    const Case cases[] = {
        {"sprite declared as node", [&] { push_lua_object<TNode>(L, "t.Node", &sprite); }, "t.Sprite"},
        {"layer declared as ref", [&] { push_lua_object<cc::Ref>(L, "cc.Ref", &layer); }, "t.Layer"},
        // Not traced back to its registered base: the declared type is taken.
        {"unregistered subclass", [&] { push_lua_object<TNode>(L, "t.Node", &secret); }, "t.Node"},
        {"const object", [&] { push_lua_object<const TNode>(L, "t.Node", &node); }, "t.Node"},
        {"plain with virtual functions", [&] { push_lua_object<TPlain>(L, "t.Plain", &plainChild); }, "t.PlainChild"},
        {"plain without", [&] { push_lua_object<TValue>(L, "t.Other", &value); }, "t.Value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.push();
        // Exactly one value per push, checked first because type_on_top reads whatever lies on
        // top.
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_EQ(type_on_top(), c.type);
        lua_settop(L, 0);
    }
    // The same choice of name without a push: the run-time class if registered, else the name
    // passed in. A null object has no name at all, not even the fallback.
    EXPECT_STREQ(lua_type_name_of<TNode>(L, &sprite, "t.Node"), "t.Sprite");
    EXPECT_STREQ(lua_type_name_of<TNode>(L, &secret, "t.Node"), "t.Node");
    EXPECT_EQ(lua_type_name_of<TNode>(L, nullptr, "t.Node"), nullptr);
}

// One object keeps one userdata however often and under whatever class it is pushed. The stack
// indexes below count on the two pushes at 1 and 2.
TEST_F(ObjectTemplates, PushIdentityNilAndRooting)
{
    push_lua_object<TNode>(L, "t.Node", &sprite);
    push_lua_object<TSprite>(L, "t.Sprite", &sprite);
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    // The object's own id doubles as its Lua id, which is the key of the type mapping read further
    // down.
    EXPECT_EQ(sprite._luaID, static_cast<int>(sprite._ID));
    EXPECT_EQ(sprite.getReferenceCount(), 1u); // the push takes no reference

    // The userdata of an engine object is rooted, a plain object's is not.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_value_root");
    // The root table is keyed by the address of the cc::Ref part, so the cast has to come before
    // the conversion to void*. The key is replaced by the userdata found, which must be the one at
    // index 1.
    lua_pushlightuserdata(L, static_cast<cc::Ref*>(&sprite));
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_rawequal(L, -1, 1));
    lua_pop(L, 1);
    push_lua_object<TValue>(L, "t.Value", &value);
    lua_pushlightuserdata(L, &value);
    // The plain userdata and the key now lie above the root table, which puts the table at -3.
    lua_rawget(L, -3);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    // An unregistered subclass first pushed as a node, then as a sprite: one
    // userdata moved to the sprite type, the type recorded first kept.
    push_lua_object<TNode>(L, "t.Node", &secret);
    push_lua_object<TSprite>(L, "t.Sprite", &secret);
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    EXPECT_EQ(type_on_top(), "t.Sprite");
    // The mapping goes from the Lua id to a type name. It still says t.Node although the userdata
    // now answers t.Sprite, so the two may differ for the same object.
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_type_mapping");
    lua_rawgeti(L, -1, secret._luaID);
    EXPECT_STREQ(lua_tostring(L, -1), "t.Node");
    lua_settop(L, 0);

    push_lua_object<TNode>(L, "t.Node", nullptr);
    push_lua_object<TValue>(L, "t.Value", nullptr);
    // A plain type that has no Lua class still leaves one value: nil.
    TPlainSecret secretPlain;
    // Neither the run-time class nor the declared name leads to a Lua class here.
    push_lua_object<TPlain>(L, "t.Unknown", &secretPlain);
    EXPECT_EQ(lua_gettop(L), 3);
    EXPECT_TRUE(lua_isnil(L, 1) && lua_isnil(L, 2) && lua_isnil(L, 3));
}

// Success and the written pointer are checked together: a failed read must leave the out pointer
// alone, while nil succeeds and overwrites it with null. An object passes for its own class or a
// base of it, so a sprite reads as t.Node but a node does not read as t.Sprite.
TEST_F(ObjectTemplates, ReadTable)
{
    struct Case {
        const char* name;
        std::function<int()> push; // returns the index to read
        const char* type;
        bool ok;
        void* expected;
    };
    // A non-null marker for the out pointer, so a null written for nil can be told from no write
    // at all.
    void* untouched = &other;
    const Case cases[] = {
        {"nil is a null object", [&] { return push("nil"); }, "t.Node", true, nullptr},
        {"absent argument", [&] { return lua_gettop(L) + 1; }, "t.Node", false, untouched},
        {"number", [&] { return push("1"); }, "t.Node", false, untouched},
        {"string", [&] { return push("'t.Node'"); }, "t.Node", false, untouched},
        {"table", [&] { return push("{}"); }, "t.Node", false, untouched},
        {"derived class",
         [&] {
             push_lua_object<TSprite>(L, "t.Sprite", &sprite);
             return lua_gettop(L);
         },
         "t.Node", true, &sprite},
        {"unrelated class",
         [&] {
             push_lua_object<TOther>(L, "t.Other", &other);
             return lua_gettop(L);
         },
         "t.Node", false, untouched},
        {"base class",
         [&] {
             push_lua_object<TNode>(L, "t.Node", &node);
             return lua_gettop(L);
         },
         "t.Sprite", false, untouched},
        {"type nobody declared, nil", [&] { return push("nil"); }, "t.Nobody", true, nullptr},
        {"type nobody declared, object",
         [&] {
             push_lua_object<TNode>(L, "t.Node", &node);
             return lua_gettop(L);
         },
         "t.Nobody", false, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker is not a TNode; this test only compares the pointer and does not follow it.
        TNode* out = static_cast<TNode*>(untouched);
        int index = c.push();
        // Taken after the push, so the later comparison covers the read alone. In the absent case
        // the top is 0 and the index 1.
        int top = lua_gettop(L);
        EXPECT_EQ(read_lua_object<TNode>(L, index, c.type, &out, "test"), c.ok);
        EXPECT_EQ(static_cast<void*>(out), c.expected);
        EXPECT_EQ(lua_gettop(L), top);
        lua_settop(L, 0);
    }
    // The loop left the stack empty, so index 1 is an absent argument; the last parameter decides
    // whether that is accepted.
    EXPECT_TRUE(is_lua_usertype(L, 1, "t.Node", true));
    EXPECT_FALSE(is_lua_usertype(L, 1, "t.Node", false));
}

// Containers treat an unregistered class differently from a single push: push_lua_object falls
// back to the declared name for the secret sprite, but as an element it is left out.
TEST_F(ObjectTemplates, PushVectorAndMap)
{
    cc::Vector<TNode*> children;
    children.pushBack(&sprite);
    children.pushBack(&secret);
    children.pushBack(&layer);
    children.pushBack(&sprite);
    // Four elements go in and three come out: sprite, layer, sprite. The layer moves from place 3
    // to key 2, so Lua positions need not match those in the vector.
    push_lua_vector(L, children);
    EXPECT_TRUE(holds("keys(v) == '1,2,3' and rawequal(v[1], v[3]) and tolua.type(v[2]) == 't.Layer'"));
    lua_settop(L, 0);

    // An empty vector gives an empty table, not nil; next(v) would raise an error on nil.
    push_lua_vector(L, cc::Vector<TNode*>());
    EXPECT_TRUE(holds("next(v) == nil"));
    lua_settop(L, 0);

    cc::Map<std::string, TNode*> named;
    named.insert("a", &sprite);
    named.insert("b", &secret);
    named.insert("c", &node);
    // The entry b holds the unregistered sprite, so its key is missing from the table.
    push_lua_map(L, named);
    EXPECT_TRUE(holds("keys(v) == 'a,c' and tolua.type(v.a) == 't.Sprite' and tolua.type(v.c) == 't.Node'"));
    children.clear();
    named.clear();
}

// Objects are stored as globals so that the table expressions can name them. The tables pile up on
// the stack, but push returns absolute indexes, so each read finds its own.
TEST_F(ObjectTemplates, ReadVector)
{
    push_lua_object<TNode>(L, "t.Node", &node);
    lua_setglobal(L, "node");
    push_lua_object<TSprite>(L, "t.Sprite", &sprite);
    lua_setglobal(L, "sprite");
    push_lua_object<TOther>(L, "t.Other", &other);
    lua_setglobal(L, "other");
    push_lua_object<TValue>(L, "t.Value", &value);
    lua_setglobal(L, "value");

    cc::Vector<TNode*> nodes;
    // Of six elements only node and sprite are TNodes. The number, the string and the two objects
    // of other classes are passed over without failing the read.
    ASSERT_TRUE(read_lua_vector(L, push("{node, 5, 'node', other, value, sprite}"), &nodes));
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes.at(0), &node);
    EXPECT_EQ(nodes.at(1), &sprite);
    EXPECT_EQ(node.getReferenceCount(), 2u); // the vector holds its reference

    // The read appends and does not clear first. With index 2 empty the table's length is 1, so
    // only the sprite is added to the two nodes already held, giving 3.
    ASSERT_TRUE(read_lua_vector(L, push("(function() local t = {sprite}; t[3] = node; return t end)()"), &nodes));
    EXPECT_EQ(nodes.size(), 3); // up to the table's length only
    ASSERT_TRUE(read_lua_vector(L, push("{}"), &nodes));
    // A value that is not a table fails and leaves the three elements in place, whereas the empty
    // table above succeeds and adds nothing.
    EXPECT_FALSE(read_lua_vector(L, push("nil"), &nodes));
    EXPECT_FALSE(read_lua_vector(L, push("5"), &nodes));
    EXPECT_EQ(nodes.size(), 3);

    cc::Vector<TSprite*> sprites;
    // The node is a base object, not a TSprite, so only the second element is taken.
    ASSERT_TRUE(read_lua_vector(L, push("{node, sprite}"), &sprites));
    ASSERT_EQ(sprites.size(), 1);
    EXPECT_EQ(sprites.at(0), &sprite);
    nodes.clear();
    sprites.clear();
}

// Arguments are read from the stack after the class table. A plain object stops the read with
// failure and keeps what was appended so far: layer, plain, layer yields one element, not two.
// With no argument at all the read fails.
TEST_F(ObjectTemplates, ReadVarargsVector)
{
    push_lua_object<TLayer>(L, "t.Layer", &layer);
    lua_setglobal(L, "layer");
    push_lua_object<TNode>(L, "t.Node", &node);
    lua_setglobal(L, "node");
    push_lua_object<TPlainChild>(L, "t.PlainChild", &plainChild);
    lua_setglobal(L, "plain");

    struct Case {
        const char* args; // the class table, then the arguments
        bool ok;
        size_t appended;
    };
    const Case cases[] = {
        {"{}, layer, 7, layer", true, 2},
        {"{}, layer, node", true, 1}, // an engine object of another class is skipped
        {"{}, layer, plain, layer", false, 1},
        {"{}", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        if (!run(std::string("args = {") + c.args + "}")) {
            ADD_FAILURE() << "the arguments do not run";
            lua_settop(L, 0);
            continue;
        }
        // unpack spreads the table into separate stack slots, and the call consumes both the
        // function and the table. The class table therefore lands at index 1 and the arguments
        // follow from 2.
        lua_getglobal(L, "unpack");
        lua_getglobal(L, "args");
        lua_call(L, 1, LUA_MULTRET);
        cc::Vector<TLayer*> layers;
        // The count leaves out the class table: "{}, layer, 7, layer" fills four slots and passes
        // 3.
        EXPECT_EQ(read_lua_varargs_vector(L, lua_gettop(L) - 1, &layers), c.ok);
        EXPECT_EQ(static_cast<size_t>(layers.size()), c.appended);
        lua_settop(L, 0);
    }
}

} // namespace
