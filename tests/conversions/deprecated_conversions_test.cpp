// The deprecated containers to and from Lua: boxed scalars and nested
// containers, registered objects pushed without an extra reference, null
// elements, integer keys, and the readers' element rules.
#include <string>

#include "LuaDeprecatedConversions.h"
#include "LuaObjectConversions.h"
#include "deprecated/Scalars.h"
#include "deprecated/String.h"
#include "lua_harness.h"
#include "test_classes.h"

namespace {

// Gives the tests a Lua state that knows the test classes, and two objects that are plain members
// instead of heap objects. The containers made in the tests are autoreleased, so they live until
// the destructor clears the pool.
class DeprecatedConversions : public LuaFixture {
protected:
    DeprecatedConversions() { register_test_classes(L); }
    ~DeprecatedConversions() override
    {
        // The state is closed while sprite and value still exist, since members are destroyed only
        // after this body. Clearing the pool then frees the containers, which may still refer to
        // sprite.
        closeState();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Gives a readable placeholder for a null or differently typed object, so a wrong element
    // fails a comparison and does not crash the test.
    std::string text_of(cc::Ref* object)
    {
        auto* text = dynamic_cast<cc::__String*>(object);
        return text ? text->_string : "<not a string>";
    }

    TSprite sprite;
    TValue value;
};

TEST_F(DeprecatedConversions, PushArray)
{
    cc::__Array* inner = cc::__Array::create();
    inner->addObject(cc::__String::create("b"));
    cc::__Array* array = cc::__Array::create();
    array->addObject(cc::__String::create("a"));
    array->addObject(inner);
    array->addObject(cc::__Integer::create(3));
    array->addObject(cc::__Double::create(0.5));
    array->addObject(cc::__Float::create(0.25f));
    array->addObject(cc::__Bool::create(false));
    array->addObject(&sprite);
    // The null is the eighth of nine elements. Pushing ends there, so the Lua table has keys 1 to
    // 7 and the string behind the null never appears.
    array->addObject(nullptr);
    array->addObject(cc::__String::create("after the null"));
    // Taken after the array has its own reference, so the later comparison shows only what the
    // push adds.
    unsigned int spriteReferences = sprite.getReferenceCount();

    push_lua_array(L, array);
    EXPECT_TRUE(holds("keys(v) == '1,2,3,4,5,6,7' and v[1] == 'a' and v[2][1] == 'b' and v[3] == 3"
                      " and v[4] == 0.5 and v[5] == 0.25 and v[6] == false and tolua.type(v[7]) == 't.Sprite'"));
    EXPECT_EQ(sprite.getReferenceCount(), spriteReferences);
    lua_settop(L, 0);

    // A null array is pushed as an empty table, not as nil.
    push_lua_array(L, nullptr);
    EXPECT_TRUE(holds("next(v) == nil"));
    array->removeAllObjects();
}

TEST_F(DeprecatedConversions, PushDictionary)
{
    cc::__Dictionary* byName = cc::__Dictionary::create();
    byName->setObject(cc::__String::create("x"), "a");
    // A null value leaves its key out, whereas the empty dictionary below still becomes an empty
    // table.
    byName->setObject(nullptr, "gone");
    byName->setObject(cc::__Dictionary::create(), "empty");
    push_lua_dictionary(L, byName);
    EXPECT_TRUE(holds("keys(v) == 'a,empty' and v.a == 'x' and next(v.empty) == nil"));
    lua_settop(L, 0);

    // A second dictionary is needed because __Dictionary does not mix string and integer keys. The
    // cast picks the integer overload, and keys 1 and 7 arrive as numbers with the gap kept.
    cc::__Dictionary* byNumber = cc::__Dictionary::create();
    byNumber->setObject(cc::__Integer::create(10), static_cast<intptr_t>(1));
    byNumber->setObject(cc::__Integer::create(20), static_cast<intptr_t>(7));
    push_lua_dictionary(L, byNumber);
    EXPECT_TRUE(holds("keys(v) == '1,7' and v[1] == 10 and v[7] == 20"));
}

TEST_F(DeprecatedConversions, ReadArray)
{
    // The objects become globals so that the Lua literals below can name them.
    push_lua_object<TSprite>(L, "t.Sprite", &sprite);
    lua_setglobal(L, "sprite");
    push_lua_object<TValue>(L, "t.Value", &value);
    lua_setglobal(L, "value");

    cc::__Array* array = nullptr;
    // Six of the eight elements are kept: value and the function print are skipped without failing
    // the call. Numbers come back as __Double, {1} as an array and {k = 'v'} as a dictionary.
    ASSERT_TRUE(read_lua_array(L, push("{'a', true, 2.5, sprite, value, {1}, {k = 'v'}, print}"), &array));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 6u);
    EXPECT_EQ(text_of(array->getObjectAtIndex(0)), "a");
    EXPECT_TRUE(dynamic_cast<cc::__Bool*>(array->getObjectAtIndex(1))->getValue());
    EXPECT_EQ(dynamic_cast<cc::__Double*>(array->getObjectAtIndex(2))->getValue(), 2.5);
    EXPECT_EQ(array->getObjectAtIndex(3), &sprite);
    auto* nested = dynamic_cast<cc::__Array*>(array->getObjectAtIndex(4));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(dynamic_cast<cc::__Double*>(nested->getObjectAtIndex(0))->getValue(), 1.0);
    auto* nestedMap = dynamic_cast<cc::__Dictionary*>(array->getObjectAtIndex(5));
    ASSERT_NE(nestedMap, nullptr);
    EXPECT_EQ(text_of(nestedMap->objectForKey(std::string("k"))), "v");

    // An empty table counts as success but leaves the output pointer alone, so a caller can't take
    // a true result as proof of a new array.
    cc::__Array* untouched = array;
    ASSERT_TRUE(read_lua_array(L, push("{}"), &untouched));
    EXPECT_EQ(untouched, array);
    EXPECT_FALSE(read_lua_array(L, push("'x'"), &untouched));
    array->removeAllObjects();
}

TEST_F(DeprecatedConversions, ReadDictionary)
{
    // The dictionary reader differs from the array reader: with nothing to store it sets the
    // output to null. The dictionary made here is only a non-null start value, and the pool still
    // frees it.
    cc::__Dictionary* dictionary = cc::__Dictionary::create();
    ASSERT_TRUE(read_lua_dictionary(L, push("{}"), &dictionary));
    EXPECT_EQ(dictionary, nullptr);
    dictionary = cc::__Dictionary::create();
    // A boolean key is not usable, so this table counts as empty as well.
    ASSERT_TRUE(read_lua_dictionary(L, push("{[true] = 1}"), &dictionary));
    EXPECT_EQ(dictionary, nullptr);

    // List positions become the string keys "1" and "2".
    ASSERT_TRUE(read_lua_dictionary(L, push("{1, 2}"), &dictionary));
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_EQ(dynamic_cast<cc::__Double*>(dictionary->objectForKey(std::string("1")))->getValue(), 1.0);
    EXPECT_EQ(dynamic_cast<cc::__Double*>(dictionary->objectForKey(std::string("2")))->getValue(), 2.0);
    // The source table must keep its numeric keys: turning a key into a string in place would
    // upset lua_next during the walk.
    EXPECT_TRUE(holds("v[1] == 1 and v['1'] == nil"));
}

TEST_F(DeprecatedConversions, ReadVarargsArray)
{
    push_lua_object<TSprite>(L, "t.Sprite", &sprite);
    lua_setglobal(L, "sprite");
    push_lua_object<TValue>(L, "t.Value", &value);
    lua_setglobal(L, "value");
    struct Case {
        const char* args;
        bool ok;
        size_t count;
    };
    // The leading {} stands for the argument before the variable ones. The first case keeps three
    // of its four values. In the second, value ends the reading with false, but the 1 read before
    // it stays. The third has nothing to read and fails with a null array.
    const Case cases[] = {
        {"{}, 3.9, 'a', sprite, true", true, 3},
        {"{}, 1, value, 'never'", false, 1},
        {"{}", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        if (!run(std::string("args = {") + c.args + "}")) {
            ADD_FAILURE() << "the arguments do not run";
            lua_settop(L, 0);
            continue;
        }
        // Spreads the table over the stack as a call would pass its arguments, so the count given
        // to the reader is the stack height less the leading table.
        lua_getglobal(L, "unpack");
        lua_getglobal(L, "args");
        lua_call(L, 1, LUA_MULTRET);
        cc::__Array* array = nullptr;
        EXPECT_EQ(read_lua_varargs_array(L, lua_gettop(L) - 1, &array), c.ok);
        EXPECT_EQ(array ? array->count() : 0u, c.count);
        // Here 3.9 becomes an __Integer of 3, while read_lua_array gives numbers as __Double.
        if (c.ok && array) {
            EXPECT_EQ(dynamic_cast<cc::__Integer*>(array->getObjectAtIndex(0))->getValue(), 3);
        }
        if (array)
            array->removeAllObjects();
        // The next case takes its argument count from the stack height, so nothing may be left
        // over.
        lua_settop(L, 0);
    }
}

} // namespace
