// reverse of cc.ActionCamera and cc.GridAction from Lua: the new action under
// the registered class, nil when there is none, and the count error.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "LuaObjectConversions.h"
#include "actions/ActionCamera.h"
#include "actions/ActionGrid.h"
#include "base/RefPtr.h"
#include "script_state.h"

namespace {

// An action of the class under test whose reverse is another one of its
// kind, or none.
template <class Base>
class Mirrored : public Base {
public:
    // The flag decides what reverse() gives: true yields one new action, false yields null.
    explicit Mirrored(bool reversible) : _reversible(reversible) {}
    Mirrored* clone() const override { return make(_reversible); }
    // The reverse is itself made with false, so the chain ends after one step: a reversible action
    // gives a plain one, and that one gives null.
    Mirrored* reverse() const override { return _reversible ? make(false) : nullptr; }

private:
    static Mirrored* make(bool reversible)
    {
        // new starts the action with one reference and autorelease hands that reference to the
        // pool, so callers of clone() and reverse() must retain the result if they keep it past
        // the pool's next clearing.
        auto* action = new Mirrored(reversible);
        action->autorelease();
        return action;
    }
    bool _reversible;
};

// Puts a reversible and a plain action into Lua globals under the given class name and lets one
// script check both outcomes. The name must be the one registered for Base, because the script
// compares it with tolua.type of the reverse.
template <class Base>
void checkReverse(const char* type)
{
    lua_State* L = lua_harness::scriptState();
    cc::RefPtr<Base> reversible, plain;
    // The RefPtr takes its own reference on assignment, so the release on the next line drops the
    // one from new and leaves the RefPtr as sole owner.
    reversible = new Mirrored<Base>(true);
    reversible->release();
    plain = new Mirrored<Base>(false);
    plain->release();
    push_lua_object<Base>(L, type, reversible);
    lua_setglobal(L, "reversible");
    push_lua_object<Base>(L, type, plain);
    lua_setglobal(L, "plain");
    // The script reads the class name from a global, both for the type check and to build the
    // expected error text, so the same source serves each class.
    lua_pushstring(L, type);
    lua_setglobal(L, "class_name");
    EXPECT_TRUE(lua_harness::runString(L, R"(
        local back = reversible:reverse()
        expect_eq(tolua.type(back), class_name, "the reverse under the class")
        expect_true(not rawequal(back, reversible), "a new action")
        expect_eq(plain:reverse(), nil, "no reverse: nil")
        expect_error(function() reversible:reverse(1) end,
          class_name .. ":reverse has wrong number of arguments: 1, was expecting 0 \n", "count")
        reversible, plain, class_name = nil, nil, nil
        test_done()
    )", type));
}

TEST(ActionExtras, ReverseOfCameraAndGridActions)
{
    checkReverse<cc::ActionCamera>("cc.ActionCamera");
    checkReverse<cc::GridAction>("cc.GridAction");
}

// The eye (0, 3, 4) gives radius sqrt(9 + 16) = 5, zenith acos(4 / 5) from the z axis, and azimuth
// pi / 2 because x is 0 and y is positive. The three 99s only satisfy the argument count: the
// answers come back as results.
TEST(ActionExtras, SphericalRadiusGivesThreeResults)
{
    EXPECT_TRUE(lua_harness::runString(lua_harness::scriptState(), R"(
        local orbit = cc.OrbitCamera:create(1, 10, 0, 0, 0, 0, 0)
        orbit:setEye(0, 3, 4)
        local radius, zenith, azimuth = orbit:sphericalRadius(99, 99, 99)
        expect_true(math.abs(radius - 5) < 1e-5, "radius of the eye")
        expect_true(math.abs(zenith - math.acos(4 / 5)) < 1e-5, "zenith")
        expect_true(math.abs(azimuth - math.pi / 2) < 1e-5, "azimuth")
        expect_eq(select("#", orbit:sphericalRadius(0, 0, 0)), 3, "three results")
        expect_error(function() orbit:sphericalRadius(1) end,
          "cc.OrbitCamera:sphericalRadius has wrong number of arguments: 1, was expecting 3 \n", "count")
        local back = orbit:reverse()
        expect_true(back ~= nil and not rawequal(back, orbit), "a camera action's reverse through the hand-written form")
        test_done()
    )", "orbit"));
}

} // namespace
