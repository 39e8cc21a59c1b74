// The binding traits against the conversion readers they stand for, and the
// exception guard every generated binding is registered through.
#include "lua_binding_traits.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Index 1 .. 18 of a state built from these values; 19 is beyond the top.
const char* const kValues =
    "return nil, true, false, 0, -0.5, 3.7, -3.7, 1e10, -1e10, 300, -1, '12', '0', 'abc', '', '0x10', {}, 'a\\0b'";
// One more than the number of values, so that a loop up to kCount also reads an absent argument,
// which Lua tells apart from the nil at index 1.
const int kCount = 19;

// SetUp leaves the values on the stack and the tests address them by position, so a test must not
// pop them or insert anything below them.
class Traits : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        // Loading only compiles the chunk; the call after it runs it, and LUA_MULTRET keeps every
        // result. The check of the top catches a list and a kCount that no longer match.
        ASSERT_EQ(luaL_loadstring(L, kValues), 0);
        lua_call(L, 0, LUA_MULTRET);
        ASSERT_EQ(lua_gettop(L), kCount - 1);
    }
    void TearDown() override { lua_close(L); }

    // The trait and the reader agree on every value: success and result.
    template <class Trait, class Out, class In>
    void expect_same(bool (*reader)(lua_State*, int, In*, const char*), const char* what)
    {
        for (int index = 1; index <= kCount; ++index) {
            typename Trait::type byTrait{};
            In byReader{};
            const bool traitOk = Trait::read(L, index, byTrait);
            const bool readerOk = reader(L, index, &byReader, "");
            EXPECT_EQ(traitOk, readerOk) << what << " at " << index;
            // A failed read promises nothing about its output, so values are compared only when
            // both succeeded. A difference in success has been reported already.
            if (traitOk && readerOk) {
                EXPECT_EQ(static_cast<Out>(byTrait), static_cast<Out>(byReader)) << what << " at " << index;
            }
        }
    }

    lua_State* L = nullptr;
};

TEST_F(Traits, NumbersBooleansAndStringsReadAsTheConversionReaders)
{
    // Trait and Out are named in each call, while In is deduced from the reader's pointer
    // parameter.
    expect_same<bindings::traits::Int<int>, int>(read_lua_int32, "int");
    expect_same<bindings::traits::Int<ssize_t>, ssize_t>(read_lua_ssize, "ssize_t");
    expect_same<bindings::traits::UInt32<unsigned int>, unsigned int>(read_lua_uint32, "unsigned int");
    expect_same<bindings::traits::UInt32<size_t>, size_t>(read_lua_size_t, "size_t");
    expect_same<bindings::traits::UInt16<unsigned short>, unsigned short>(read_lua_uint16, "unsigned short");
    // The trait yields an unsigned char and the reader a wider type, so both are compared as
    // unsigned short.
    expect_same<bindings::traits::Byte<unsigned char>, unsigned short>(read_lua_uint8_as_uint16, "unsigned char");
    expect_same<bindings::traits::Number<double>, double>(read_lua_number, "double");
    expect_same<bindings::traits::Bool, bool>(read_lua_bool, "bool");
    expect_same<bindings::traits::String, std::string>(read_lua_string, "string");
}

TEST_F(Traits, NarrowValuesKeepTheNumberRules)
{
    bindings::traits::Byte<unsigned char>::type byte{};
    ASSERT_TRUE(bindings::traits::Byte<unsigned char>::read(L, 10, byte));  // 300
    // Keeps the low eight bits: 300 - 256 = 44, and -1 below becomes 255.
    EXPECT_EQ(byte, 44);
    ASSERT_TRUE(bindings::traits::Byte<unsigned char>::read(L, 11, byte));  // -1
    EXPECT_EQ(byte, 255);
    float single = 0;
    ASSERT_TRUE(bindings::traits::Number<float>::read(L, 6, single));  // 3.7
    EXPECT_EQ(single, 3.7f);
    int whole = 0;
    ASSERT_TRUE(bindings::traits::Int<int>::read(L, 8, whole));  // 1e10
    // A value out of range does not wrap, which would give 1410065408; it becomes the smallest
    // int.
    EXPECT_EQ(whole, INT32_MIN);
    std::string text;
    ASSERT_TRUE(bindings::traits::String::read(L, 18, text));
    // The length is given because a std::string built from the bare literal would end at the zero
    // byte. CString hands out a C string, so its reader does stop there.
    EXPECT_EQ(text, std::string("a\0b", 3));
    EXPECT_STREQ(bindings::traits::CString::pass(text), "a");
}

// Bindings whose engine call leaves by each kind of failure, through the
// call template of one signature.
template <class Engine>
int binding(lua_State* L)
{
    // A lua_CFunction carries no data of its own, so the behaviour is chosen by type: each Engine
    // gives a separate function that can be pushed as it is.
    return bindings::call_all<bindings::traits::Int<int>>(L, "binding", [L] { return Engine{}(L); });
}
struct ThrowsStandard {
    int operator()(lua_State*) { throw std::runtime_error("engine refused"); }
};
// An int has no what(), so the guard cannot take a text from it and must use its fixed message.
struct ThrowsOther {
    int operator()(lua_State*) { throw 42; }
};
// luaL_error does not return. Where Lua is built as C++ its errors are themselves C++ exceptions,
// so a guard that catches everything must still let this one through with its message.
struct RaisesLua {
    int operator()(lua_State* L) { return luaL_error(L, "lua says %d", 7); }
};
// The int returned is the result itself, which the call template pushes; handReturns below pushes
// its own and returns the number of results.
struct Returns {
    int operator()(lua_State*) { return 5; }
};

// pcall of f with no arguments: its status and its message or result.
std::pair<int, std::string> pcall(lua_State* L, lua_CFunction f)
{
    lua_pushcfunction(L, f);
    // Asking for one result leaves exactly one value on the stack, either the function's result or
    // the error message.
    const int status = lua_pcall(L, 0, 1, 0);
    // lua_isstring also accepts numbers, so a result of 5 is read as "5". The text is copied
    // before lua_settop removes the value that owns it.
    std::string outcome = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<no string>";
    lua_settop(L, 0);
    return {status, outcome};
}

// One state serves all four calls in turn, so damage done by one failure would show in the next
// call or in the final addition.
TEST(ExceptionGuard, EngineExceptionsBecomeLuaErrorsAndLuaErrorsPassUntouched)
{
    lua_State* L = luaL_newstate();
    EXPECT_EQ(pcall(L, binding<ThrowsStandard>), std::make_pair(LUA_ERRRUN, std::string("engine refused")));
    EXPECT_EQ(pcall(L, binding<ThrowsOther>), std::make_pair(LUA_ERRRUN, std::string(bindings::kUnknownException)));
    EXPECT_EQ(pcall(L, binding<RaisesLua>), std::make_pair(LUA_ERRRUN, std::string("lua says 7")));
    EXPECT_EQ(pcall(L, binding<Returns>), std::make_pair(0, std::string("5")));
    // The state is still whole after each error.
    EXPECT_EQ(luaL_dostring(L, "return 1 + 1"), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_close(L);
}

// Hand-written functions: the same rule through each guarded form.
int handThrowsStandard(lua_State*) { throw std::invalid_argument("the radius must be a finite number"); }
int handThrowsOther(lua_State*) { throw 42; }
int handRaisesLua(lua_State* L) { return luaL_error(L, "lua says %d", 7); }
int handReturns(lua_State* L)
{
    lua_pushinteger(L, 5);
    return 1;
}

// pcall of the closure push_guarded makes of f.
std::pair<int, std::string> pcallClosure(lua_State* L, lua_CFunction f)
{
    // Pushes the callable itself, so no lua_pushcfunction is needed; the rest works as in pcall.
    bindings::push_guarded(L, f);
    const int status = lua_pcall(L, 0, 1, 0);
    std::string outcome = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<no string>";
    lua_settop(L, 0);
    return {status, outcome};
}

// Takes the same four functions through both guards: guarded, which fixes the function at compile
// time, and push_guarded, which receives it at run time.
TEST(ExceptionGuard, HandWrittenFunctionsRaiseTheExceptionsText)
{
    lua_State* L = luaL_newstate();
    const std::pair<int, std::string> refused(LUA_ERRRUN, "the radius must be a finite number");
    const std::pair<int, std::string> unknown(LUA_ERRRUN, bindings::kUnknownException);
    // luaL_error puts a source position only before errors raised in Lua code. This one is raised
    // in a C function, so the message is bare and can be compared whole.
    const std::pair<int, std::string> lua(LUA_ERRRUN, "lua says 7");
    const std::pair<int, std::string> five(0, "5");
    EXPECT_EQ(pcall(L, bindings::guarded<handThrowsStandard>), refused);
    EXPECT_EQ(pcall(L, bindings::guarded<handThrowsOther>), unknown);
    EXPECT_EQ(pcall(L, bindings::guarded<handRaisesLua>), lua);
    EXPECT_EQ(pcall(L, bindings::guarded<handReturns>), five);
    EXPECT_EQ(pcallClosure(L, handThrowsStandard), refused);
    EXPECT_EQ(pcallClosure(L, handThrowsOther), unknown);
    EXPECT_EQ(pcallClosure(L, handRaisesLua), lua);
    EXPECT_EQ(pcallClosure(L, handReturns), five);
    // guarded_function stores the closure in the table on top.
    lua_newtable(L);
    // The table stays on top after the call, so lua_setglobal can then take it off and name it t.
    bindings::guarded_function(L, "f", handThrowsStandard);
    lua_setglobal(L, "t");
    ASSERT_NE(luaL_dostring(L, "t.f()"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "the radius must be a finite number");
    lua_close(L);
}

// The test build runs the checks: a scope that leaves the stack unbalanced
// aborts; one left by a Lua error is not judged.
TEST(Checks, AnUnbalancedStackAbortsInTheTestBuild)
{
    // Without the checks an unbalanced scope would not abort, and each EXPECT_DEATH would fail.
    if (!cc::kChecksEnabled)
        GTEST_SKIP() << "the checks are off in this build: configure with -DDORVANE_CHECKS=ON (scripts/build.sh) to run them";
    lua_State* L = luaL_newstate();
    // The statement runs in a child process, so the nil never reaches this process's stack and the
    // next case starts again from top 0. The inner scope matters: the check is made when it ends.
    EXPECT_DEATH(
        {
            bindings::StackCheck check(L, 0);
            lua_pushnil(L);
        },
        "check failed: Lua stack top 1, expected 0");
    // Here a push is missing: the scope promises one more value, so from top 0 it expects 1 and
    // finds 0.
    EXPECT_DEATH(
        {
            bindings::StackCheck check(L, 1);
        },
        "check failed: Lua stack top 0, expected 1");
    // The nil leaves the stack one too high, as in the first case, but the error leaves the scope
    // before it ends normally, so its message must arrive instead of an abort.
    lua_pushcfunction(L, [](lua_State* S) {
        bindings::StackCheck check(S, 0);
        lua_pushnil(S);
        return luaL_error(S, "left by an error");
    });
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "left by an error");
    lua_close(L);
}

} // namespace
