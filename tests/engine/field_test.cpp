// Stored properties made by the field macros: initial values, accessors, the
// virtual variants' overriding, and the accessor types the bindings call.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "2d/Action.h"
#include "2d/Node.h"
#include "base/Field.h"

using namespace cc;

namespace {

// Expands the field macros in a small class and drives the generated accessors, directly and
// through a base reference. Overriding replaces one setter and one getter, so calls through
// Fields& show that these dispatch virtually. The static_asserts check the accessor types of real
// engine classes at compile time, and the last test reads the defaults of a new Node.
class Fields {
public:
    virtual ~Fields() = default;
    CC_FIELD(int, _count, Count, 7)
    CC_FIELD_REF(std::string, _label, Label, "start")
    CC_FLAG(_ready, Ready, true)
    CC_VIRTUAL_FIELD(float, _speed, Speed, 1.5f)
    CC_VIRTUAL_FLAG(_shown, Shown, false)

    int countMember() const { return _count; } // the member stays reachable by its name
};

class Overriding : public Fields {
public:
    // Stores through the base setter, so the inherited getter returns the doubled value: setting 3
    // reads back as 6.
    void setSpeed(float speed) override { Fields::setSpeed(speed * 2); }
    // Ignores the stored flag, so it still answers true after setShown(false).
    bool isShown() const override { return true; }
};

// The accessor types that generated bindings take the address of.
static_assert(std::is_same_v<decltype(&Node::getName), const std::string& (Node::*)() const>);
// The match is exact: a string taken by value, another return type or a lost const stops the
// build.
static_assert(std::is_same_v<decltype(&Node::setName), void (Node::*)(const std::string&)>);
static_assert(std::is_same_v<decltype(&Node::getTag), int (Node::*)() const>);
static_assert(std::is_same_v<decltype(&Node::isVisible), bool (Node::*)() const>);
static_assert(std::is_same_v<decltype(&Action::setTag), void (Action::*)(int)>);
static_assert(std::is_same_v<decltype(&FiniteTimeAction::getDuration), float (FiniteTimeAction::*)() const>);

} // namespace

TEST(FieldMacros, InitialValuesAndAccessors)
{
    Fields f;
    EXPECT_EQ(f.getCount(), 7);
    EXPECT_EQ(f.getLabel(), "start");
    EXPECT_TRUE(f.isReady());
    EXPECT_FLOAT_EQ(f.getSpeed(), 1.5f);
    EXPECT_FALSE(f.isShown());

    f.setCount(-3);
    f.setLabel("end");
    f.setReady(false);
    f.setSpeed(4);
    f.setShown(true);
    EXPECT_EQ(f.getCount(), -3);
    // Reads _count without the getter, which shows that the setter wrote that very member.
    EXPECT_EQ(f.countMember(), -3);
    EXPECT_EQ(f.getLabel(), "end");
    EXPECT_FALSE(f.isReady());
    EXPECT_FLOAT_EQ(f.getSpeed(), 4);
    EXPECT_TRUE(f.isShown());
}

TEST(FieldMacros, VirtualAccessorsDispatchToOverrides)
{
    Overriding o;
    Fields& base = o;
    base.setSpeed(3);
    EXPECT_FLOAT_EQ(base.getSpeed(), 6);
    base.setShown(false);
    EXPECT_TRUE(base.isShown());
}

TEST(FieldMacros, EngineClassesKeepTheirInitialValues)
{
    auto* node = new Node();
    EXPECT_EQ(node->getTag(), -1); // Node::INVALID_TAG
    EXPECT_EQ(node->getName(), "");
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_FLOAT_EQ(node->getGlobalZOrder(), 0);
    // The test owns the reference that new gave it, and gives it up here.
    node->release();
}
