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
    explicit Mirrored(bool reversible) : _reversible(reversible) {}
    Mirrored* clone() const override { return make(_reversible); }
    Mirrored* reverse() const override { return _reversible ? make(false) : nullptr; }

private:
    static Mirrored* make(bool reversible)
    {
        auto* action = new Mirrored(reversible);
        action->autorelease();
        return action;
    }
    bool _reversible;
};

template <class Base>
void checkReverse(const char* type)
{
    lua_State* L = lua_harness::scriptState();
    cc::RefPtr<Base> reversible, plain;
    reversible = new Mirrored<Base>(true);
    reversible->release();
    plain = new Mirrored<Base>(false);
    plain->release();
    push_lua_object<Base>(L, type, reversible);
    lua_setglobal(L, "reversible");
    push_lua_object<Base>(L, type, plain);
    lua_setglobal(L, "plain");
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

} // namespace
