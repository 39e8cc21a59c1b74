// Value conversions, and the reference counting of Vector, Map and Data.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Data.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"

using namespace cc;

// Each row states one value and what every scalar conversion makes of it, so a change to one
// conversion shows up against all the kinds at once.
TEST(Value, ScalarConversionsTable)
{
    struct Case {
        const char* name;
        Value value;
        int asInt;
        unsigned int asUnsigned;
        unsigned char asByte;
        double asDouble;
        bool asBool;
        const char* asString;
    };
    // Narrowing keeps the low bits: 300 as a byte is 300 - 256 = 44, and 3e10 as unsigned is 3e10
    // - 6 * 2^32 = 4230196224, whose low byte is 0. Doubles lose their fraction towards zero, so
    // -2.5 becomes -2 and then 4294967294 as unsigned. Of the texts here only "0" and "false" are
    // false; empty and null text are true.
    const Case cases[] = {
        {"none", Value(), 0, 0, 0, 0.0, false, ""},
        {"int -1", Value(-1), -1, 4294967295u, 255, -1.0, true, "-1"},
        {"int 300", Value(300), 300, 300, 44, 300.0, true, "300"},
        {"unsigned", Value(7u), 7, 7, 7, 7.0, true, "7"},
        {"byte", Value(static_cast<unsigned char>(200)), 200, 200, 200, 200.0, true, "200"},
        {"double 2.5", Value(2.5), 2, 2, 2, 2.5, true, "2.5000000000000000"},
        {"double -2.5", Value(-2.5), -2, 4294967294u, 254, -2.5, true, "-2.5000000000000000"},
        {"float 0.25", Value(0.25f), 0, 0, 0, 0.25, true, "0.2500000"},
        {"float zero", Value(0.0f), 0, 0, 0, 0.0, false, "0.0000000"},
        {"double too big", Value(3e10), INT_MIN, 4230196224u, 0, 3e10, true, "30000000000.0000000000000000"},
        {"bool true", Value(true), 1, 1, 1, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0, 0.0, false, "false"},
        {"text number", Value("12abc"), 12, 12, 12, 12.0, true, "12abc"},
        {"text float", Value("1.75"), 1, 1, 1, 1.75, true, "1.75"},
        {"text negative", Value("-1"), -1, 4294967295u, 255, -1.0, true, "-1"},
        {"text zero", Value("0"), 0, 0, 0, 0.0, false, "0"},
        {"text false", Value("false"), 0, 0, 0, 0.0, false, "false"},
        {"text empty", Value(""), 0, 0, 0, 0.0, true, ""},
        {"null text", Value(static_cast<const char*>(nullptr)), 0, 0, 0, 0.0, true, ""},
        {"vector", Value(ValueVector{Value(1)}), 0, 0, 0, 0.0, false, ""},
    };
    for (const Case& c : cases) {
        // The checks below carry no message, so this trace is what names the failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
        EXPECT_EQ(c.value.asByte(), c.asByte);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        // The float column is derived from asDouble, which is why the table has no field for it.
        EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(Value, ContainersCopyDeeplyAndCompareByKindAndContent)
{
    ValueMap inner{{"n", Value(1)}};
    Value v(ValueVector{Value(inner), Value("x")});
    Value copy = v;
    // Writes two levels down, through the vector into its map. If the copy shared either
    // container, v would read 2 on the next line.
    copy.asValueVector()[0].asValueMap()["n"] = Value(2);
    EXPECT_EQ(v.asValueVector()[0].asValueMap().at("n").asInt(), 1);
    EXPECT_NE(v, copy);
    // Putting the old number back makes the two equal again although they hold separate
    // containers: content decides, not identity.
    copy.asValueVector()[0].asValueMap()["n"] = Value(1);
    EXPECT_EQ(v, copy);

    // The kind is compared as well as the number, so 1 as int equals neither 1.0 nor 1u.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(1u));
    EXPECT_EQ(Value(0.1f), Value(0.1f));
    EXPECT_EQ(Value(), Value::Null);
    EXPECT_EQ(Value(ValueMapIntKey{{12, Value("a")}}).asIntKeyMap().at(12).asString(), "a");

    // A value may be assigned one of its own elements.
    Value nested(ValueVector{Value(ValueVector{Value(5)}), Value(6)});
    // The right side lives inside the vector that this assignment replaces. The element has to be
    // taken out before the old vector is destroyed, or the assignment would read freed memory.
    nested = nested.asValueVector()[0];
    ASSERT_EQ(nested.getType(), Value::Type::VECTOR);
    EXPECT_EQ(nested.asValueVector()[0].asInt(), 5);
    // The same hazard for move assignment: nested is now {5}, and its only element takes the place
    // of the vector that holds it.
    nested = std::move(nested.asValueVector()[0]);
    EXPECT_EQ(nested.asInt(), 5);

    // Moving leaves the source null rather than an empty vector.
    Value moved(std::move(copy));
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved.getType(), Value::Type::VECTOR);

    // Another kind gives an empty container and keeps the value as it was.
    Value text("abc");
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_TRUE(static_cast<const Value&>(text).asValueVector().empty());
    // The element goes into a container that is not part of text, so neither the kind nor the
    // characters change.
    text.asValueVector().push_back(Value(1));
    EXPECT_EQ(text.getType(), Value::Type::STRING);
    EXPECT_EQ(text.asString(), "abc");
}

namespace {

// Counts destructor runs, which shows the release of a last reference without touching the dead
// object. SetUp() zeroes it, since the tests of the fixture share it.
int g_destroyed = 0;

struct Counted : Ref {
    ~Counted() override { ++g_destroyed; }
};

class RefContainers : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
    // A fresh object with one reference, owned by the test.
    static Counted* make() { return new Counted(); }
};

} // namespace

// The counts below include the one reference the test itself holds on each object from make().
TEST_F(RefContainers, VectorRetainsOnStoreAndReleasesOnRemoval)
{
    Counted* a = make();
    Counted* b = make();
    Counted* c = make();
    {
        Vector<Counted*> v;
        v.pushBack(a);
        v.pushBack(b);
        v.insert(1, c);
        v.pushBack(nullptr);
        // Index 9 lies past the end, so nothing is inserted and no reference is taken. The null
        // before it is dropped as well, which leaves a, c, b.
        v.insert(9, a);
        EXPECT_EQ(v.size(), 3);
        EXPECT_EQ(v.getIndex(c), 1);
        EXPECT_EQ(a->getReferenceCount(), 2u);

        {
            Vector<Counted*> copy(v);
            EXPECT_EQ(a->getReferenceCount(), 3u);
            Vector<Counted*> assigned;
            assigned.pushBack(a);
            // Before this line a is held by the test, v, copy and assigned, which makes 4. The
            // assignment releases the old element and retains the new one, so the count stays 4.
            assigned = copy;
            EXPECT_EQ(a->getReferenceCount(), 4u);
            // A move hands the references over without retaining, so the count does not change and
            // the source ends empty.
            Vector<Counted*> moved(std::move(copy));
            EXPECT_EQ(a->getReferenceCount(), 4u);
            EXPECT_TRUE(copy.empty());
        }
        EXPECT_EQ(a->getReferenceCount(), 2u);

        v.erase(0);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(v.front(), c);
        // Out of range again: erase() changes nothing and at() gives null.
        v.erase(5);
        EXPECT_EQ(v.at(5), nullptr);

        // The vector is now c, b. Replacing slot 0 releases c, which keeps only the test's
        // reference, and retains a.
        v.replace(0, a);
        EXPECT_EQ(c->getReferenceCount(), 1u);
        EXPECT_EQ(a->getReferenceCount(), 2u);

        v.pushBack(a);
        // The vector holds a, b, a here, with 3 references on a. With true every occurrence goes,
        // not just the first, so the count falls to 1 and b alone remains.
        v.eraseObject(a, true);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(v.size(), 1);

        v.pushBack(c);
        v.reverse();
        EXPECT_EQ(v.front(), c);
        EXPECT_TRUE(v.contains(b));

        // From here the test gives up its own references. The vector holds c and b, so a dies at
        // once while c lives on until clear().
        a->release();
        c->release();
        EXPECT_EQ(g_destroyed, 1); // a: no longer held
        v.clear();
        EXPECT_EQ(g_destroyed, 2); // c
        v.pushBack(b);
        // The vector's reference is now the last one on b, so only the vector's destructor can
        // destroy it.
        b->release();
        EXPECT_EQ(g_destroyed, 2);
    }
    EXPECT_EQ(g_destroyed, 3); // b released by the vector's destructor
}

TEST_F(RefContainers, AutoreleasedObjectsLiveWhileAVectorHoldsThem)
{
    Vector<Counted*> held;
    {
        // Becomes the pool that autorelease() uses while it is in scope, so the test decides when
        // the pending releases happen.
        AutoreleasePool pool;
        Counted* kept = make();
        kept->autorelease();
        Counted* dropped = make();
        dropped->autorelease();
        held.pushBack(kept);
        EXPECT_TRUE(pool.contains(kept));
        // Drops the pool's one reference on each object: dropped goes from 1 to 0 and is
        // destroyed, kept goes from 2 to 1 because held retained it.
        pool.clear();
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_EQ(kept->getReferenceCount(), 1u);
    }
    // The pool was already emptied, so its destructor must not release kept a second time.
    EXPECT_EQ(g_destroyed, 1);
    held.popBack();
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(RefContainers, MapRetainsValuesAndReleasesReplacedOnes)
{
    Counted* a = make();
    Counted* b = make();
    {
        Map<std::string, Counted*> m;
        m.insert("k", a);
        m.insert("k", a); // same object again: still one reference held
        EXPECT_EQ(a->getReferenceCount(), 2u);
        m.insert("k", b);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        // References are counted per key, not per object: b is held by the test, by "k" and by
        // "j", which makes 3, and a copy of the map adds 2 more.
        m.insert("j", b);
        EXPECT_EQ(b->getReferenceCount(), 3u);
        EXPECT_EQ(m.keys(b).size(), 2u);
        EXPECT_EQ(m.at("missing"), nullptr);
        {
            Map<std::string, Counted*> copy(m);
            EXPECT_EQ(b->getReferenceCount(), 5u);
        }
        // The result is the number of entries removed, so a second erase of the same key gives 0
        // and releases nothing.
        EXPECT_EQ(m.erase("j"), 1u);
        EXPECT_EQ(m.erase("j"), 0u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        // b survives through key "k" until the map is destroyed, whereas a was released by the map
        // when it was replaced and dies here.
        b->release();
        a->release();
        EXPECT_EQ(g_destroyed, 1);
    }
    EXPECT_EQ(g_destroyed, 2);
}

TEST(Data, OwnsCopiesAndHandsOverItsBuffer)
{
    // The zero bytes show that copying and comparing go by size and do not stop at a terminator.
    const unsigned char bytes[] = {1, 0, 2, 0};
    Data d;
    EXPECT_TRUE(d.isNull());
    d.copy(bytes, sizeof bytes);
    ASSERT_EQ(d.getSize(), 4);
    EXPECT_NE(d.getBytes(), bytes);

    Data copy = d;
    EXPECT_EQ(copy, d);
    EXPECT_NE(copy.getBytes(), d.getBytes());

    ssize_t size = 0;
    // Hands the buffer to the caller and leaves copy null. Until fastSet() gives it back, nothing
    // else would free it.
    unsigned char* taken = copy.takeBuffer(&size);
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(taken, bytes, 4), 0);

    copy.fastSet(taken, size); // owned again, freed by the destructor
    EXPECT_EQ(copy.getBytes(), taken);
    Data moved(std::move(copy));
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved, d);

    // A null source empties the object whatever size is passed, and the four bytes held before are
    // gone.
    d.copy(nullptr, 3);
    EXPECT_TRUE(d.isNull());
}
