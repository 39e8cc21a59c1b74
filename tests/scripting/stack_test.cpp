// LuaStack: the start of the state, protected calls and their results, the
// message handler, stack balance, print functions and housekeeping.
#include "LuaStack.h"
#include "captured_stdout.h"
#include "script_state.h"
#include "tolua_refid.h"

#include "deprecated/Array.h"
#include "deprecated/Scalars.h"
#include "deprecated/String.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tolua++.h>

#include <string>

namespace {

// Runs small Lua chunks through a LuaStack and compares the returned number, the height of the Lua
// stack and the text written to stdout. The fixture gives a test its own state, and handlerOf
// turns a piece of Lua code into a handler id for the calls that take one. Output is captured
// before the call that may log. The ScriptErrors tests need no Lua state: they drive a
// ScriptErrorLog with a clock supplied by the test, so windows pass without waiting.
class Stack : public ::testing::Test {
protected:
    lua_harness::FreshStack stack;
    // Declared after stack, since members are initialised in the order of their declaration and
    // this one reads the state from it.
    lua_State* L = stack.state();

    // Files the function that the code returns under a new handler id.
    int handlerOf(const std::string& code)
    {
        luaL_dostring(L, code.c_str());
        const int handler = refid_ref_function(L, -1);
        // Clears the whole stack, not just the function, so values a test pushed before calling
        // this are lost.
        lua_settop(L, 0);
        return handler;
    }
};

} // namespace

// Appends the registration's mark to the global "ran", with the globals table
// on top as the registrations find it.
template <char Mark>
int markRegistration(lua_State* L)
{
    const bool globalsOnTop = lua_rawequal(L, -1, LUA_GLOBALSINDEX) != 0;
    lua_getglobal(L, "ran");
    // The old text is still on top while the arguments are evaluated; on the first run it is nil
    // and counts as empty. With the marks b and a, "ran" becomes "b" and then "ba".
    lua_pushfstring(L, "%s%c%s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "", Mark, globalsOnTop ? "" : "!");
    lua_setglobal(L, "ran");
    // Setting the global took the new string off; this takes the old value, so the globals table
    // is on top again for the next registration.
    lua_pop(L, 1);
    return 0;
}

TEST(StackStart, RunsTheRegistrationsItIsHandedInOrder)
{
    const LuaRegistration two[] = {
        {"b", markRegistration<'b'>}, {"a", markRegistration<'a'>}, {nullptr, nullptr}};
    // With a null list nothing sets "ran", so lua_tostring gives a null pointer for the nil, and
    // EXPECT_STREQ takes two null pointers as equal.
    for (const auto& [list, expected] : {std::pair<const LuaRegistration*, const char*>{two, "ba"}, {nullptr, nullptr}}) {
        LuaStack* stack = LuaStack::create(list);
        lua_State* L = stack->getLuaState();
        EXPECT_EQ(lua_gettop(L), 0);
        lua_getglobal(L, "ran");
        EXPECT_STREQ(lua_tostring(L, -1), expected) << "\"!\" marks a registration run without the globals on top";
        lua_getglobal(L, "release_print");
        EXPECT_TRUE(lua_isfunction(L, -1)) << "the stack's own start does not depend on the list";
        // Autoreleased objects of this pass are let go before the next one starts; stack and L are
        // not used after this.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST(StackStart, HasItsOwnTypeNameMapsAndRegistersThePrintFunctions)
{
    lua_harness::FreshStack first;
    lua_type_name_map(first.state())["SomeStaleClass"] = "cc.Stale";
    // The count includes the stale name added above, so more than 1 means that the registrations
    // added names too. The second state must have exactly one fewer, because it gets the
    // registered names but not the stale one.
    const size_t registered = lua_type_name_map(first.state()).size();
    EXPECT_GT(registered, 1u);
    lua_harness::FreshStack stack;
    EXPECT_EQ(lua_type_name_map(stack.state()).count("SomeStaleClass"), 0u);
    EXPECT_EQ(lua_type_name_map(stack.state()).size(), registered - 1) << "the registrations fill the new state's map";
    EXPECT_EQ(lua_type_name_map(first.state()).size(), registered) << "a second state leaves the first one's map";
    EXPECT_EQ(lua_type_cast_map(first.state()).size(), lua_type_cast_map(stack.state()).size());
    EXPECT_EQ(lua_gettop(stack.state()), 0);

    CapturedStdout output;
    ASSERT_TRUE(lua_harness::runString(stack.state(), R"(
        print("a", 1)
        release_print("a", 1, nil)
        expect_true(ScriptHandlerMgr ~= nil, "the ScriptHandlerMgr class is registered")
        local meta = { __tostring = function() return {} end }
        expect_error(function() release_print(setmetatable({}, meta)) end,
                     "'tostring' must return a string to 'print'", "tostring giving a table")
        test_done()
    )"));
    // One line is expected from three calls: print adds nothing here, and the release_print whose
    // __tostring returns a table raises its error without leaving part of a line.
    EXPECT_EQ(output.take(), "[LUA-print] a\t1\tnil\n");
}

TEST_F(Stack, CallFunctionConvertsTheFirstResult)
{
    // Numbers and numeric strings lose their fraction towards zero: 3.9 gives 3 and -2.5 gives -2,
    // where rounding down would give -3. Booleans give 1 or 0. Other values, no result and a
    // failed call all give 0, so a caller can't tell these apart. "return nil, 5" shows that a
    // later result is not used in place of the first.
    const struct {
        const char* body;
        int expected;
    } cases[] = {
        {"return 12", 12}, {"return '12'", 12}, {"return ' 0x10 '", 16}, {"return 3.9", 3}, {"return -2.5", -2},
        {"return true", 1}, {"return false", 0}, {"return {}", 0},       {"return 'twelve'", 0}, {"return", 0},
        {"return nil, 5", 0}, {"error('boom')", 0},
    };
    // The case that raises logs its error; the capture keeps that line out of the test's output,
    // and its text is dropped at the end.
    CapturedStdout output;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        lua_pushinteger(L, 99); // a value below the call stays
        if (luaL_loadstring(L, c.body) != 0) {
            ADD_FAILURE() << "does not load";
            // A failed load leaves its message on the stack, which must go before the next case
            // counts the values.
            lua_settop(L, 0);
            continue;
        }
        EXPECT_EQ(stack->callFunction(0), c.expected);
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_EQ(lua_tointeger(L, 1), 99);
        lua_settop(L, 0);
    }
    output.take();
}

TEST_F(Stack, CallFunctionWithoutAFunctionRemovesItAndItsArguments)
{
    lua_pushinteger(L, 1);
    lua_pushstring(L, "not a function");
    lua_pushinteger(L, 2);
    lua_pushinteger(L, 3);
    // With two arguments the function is looked for below 2 and 3, where the string lies. The
    // string and both arguments go, and the 1 at the bottom stays.
    EXPECT_EQ(stack->callFunction(2), 0);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(Stack, ErrorsReachTheMessageHandlerElseTheLog)
{
    CapturedStdout output;
    // Level 0 keeps Lua from putting the chunk name and line before the message, so the expected
    // text is exact.
    luaL_loadstring(L, "error('first', 0)");
    EXPECT_EQ(stack->callFunction(0), 0);
    EXPECT_EQ(output.take(), "[LUA ERROR] first\n");
    EXPECT_EQ(lua_gettop(L), 0);

    luaL_dostring(L, "function __G__TRACKBACK__(m) reported = m; return 'handled' end");
    CapturedStdout output2;
    luaL_loadstring(L, "local a = ... ; error('second ' .. a, 0)");
    lua_pushstring(L, "arg");
    EXPECT_EQ(stack->callFunction(1), 0);
    // An error that the handler took is not logged as well. Its return value 'handled' is neither
    // the result of the call nor left on the stack.
    EXPECT_EQ(output2.take(), "");
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getglobal(L, "reported");
    EXPECT_STREQ(lua_tostring(L, -1), "second arg");
    lua_settop(L, 0);

    luaL_loadstring(L, "return 4");
    EXPECT_EQ(stack->callFunction(0), 4) << "the handler does not disturb a good call";
    EXPECT_EQ(lua_gettop(L), 0);
}

// The stack's own coroutine.resume and coroutine.wrap (which let a stop
// signal reach a running coroutine) behave as Lua's.
TEST_F(Stack, CoroutinesResumeAndWrapAsLuaDoes)
{
    // One coroutine is followed from its first resume to its death: 1 and 2 yield the sum 3, then
    // 21 comes back doubled as 42. The failing cases show the difference between the two
    // functions: resume returns false and the error, even when that is a table, while wrap raises
    // it in the caller and puts the caller's position before a text.
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        local co
        co = coroutine.create(function(a, b)
          local c = coroutine.yield(a + b, "first")
          expect_eq(coroutine.status(co), "running", "running inside")
          return c * 2
        end)
        local ok, sum, word = coroutine.resume(co, 1, 2)
        expect_true(ok and sum == 3 and word == "first", "yielded values")
        expect_eq(coroutine.status(co), "suspended", "suspended")
        local ok2, doubled = coroutine.resume(co, 21)
        expect_true(ok2 and doubled == 42, "returned values")
        expect_eq(coroutine.status(co), "dead", "dead")
        local again, said = coroutine.resume(co)
        expect_true(not again and said == "cannot resume dead coroutine", "a dead one")
        local broken = coroutine.create(function() error({code = 7}) end)
        local failed, object = coroutine.resume(broken)
        expect_true(not failed and object.code == 7, "an error object comes back")
        expect_error(function() coroutine.resume(42) end, "bad argument #1 to 'resume' (coroutine expected)", "no thread")

        local gen = coroutine.wrap(function(n) for i = 1, n do coroutine.yield(i) end return "end" end)
        expect_eq(gen(2), 1, "first")
        expect_eq(gen(), 2, "second")
        expect_eq(gen(), "end", "last")
        expect_error(function() gen() end, "cannot resume dead coroutine", "wrapped, dead")
        local raising = coroutine.wrap(function() error("inside", 0) end)
        expect_error_at(function() raising() end, "inside", "the caller's place comes first")
        expect_error(function() coroutine.wrap(print) end, "bad argument #1 to 'wrap' (Lua function expected)", "C function")
        test_done()
    )lua"));
}

// A handler that raises hides nothing: the error it was given and its own
// are logged; a handler put right takes the errors again.
TEST_F(Stack, AFailingMessageHandlerHidesNoError)
{
    luaL_dostring(L, "function __G__TRACKBACK__(m) local t = nil; return t.field end");
    CapturedStdout output;
    luaL_loadstring(L, "error('the real error', 0)");
    EXPECT_EQ(stack->callFunction(0), 0);
    // The original error comes first, then the handler's own. Lua shortens a long chunk name,
    // hence the handler's source breaks off in "...".
    EXPECT_EQ(output.take(),
              "[LUA ERROR] the real error\n"
              "[LUA ERROR] __G__TRACKBACK__ raised an error of its own: [string \"function __G__TRACKBACK__(m) local t = "
              "nil;...\"]:1: attempt to index local 't' (a nil value)\n");
    EXPECT_EQ(lua_gettop(L), 0);

    // Redefining the global is enough to recover: the next failed call uses the new function, so
    // one failure does not switch handlers off for the state.
    luaL_dostring(L, "function __G__TRACKBACK__(m) reported = m end");
    CapturedStdout output2;
    luaL_loadstring(L, "error('seen by the handler', 0)");
    EXPECT_EQ(stack->callFunction(0), 0);
    EXPECT_EQ(output2.take(), "");
    lua_getglobal(L, "reported");
    EXPECT_STREQ(lua_tostring(L, -1), "seen by the handler");
    lua_settop(L, 0);
}

// Texts that take turns are each said in full once, however many take turns
// and however long: every distinct text is told apart until the end.
TEST(ScriptErrors, TextsInRotationAreEachSaidInFullOnce)
{
    for (int texts : {65, 200}) {
        double now = 0;
        // The log reads the time through a reference to now, so the loop below moves its clock. At
        // 0.01 s a report, 50 rounds of 65 texts take 32.5 s and of 200 texts 100 s.
        ScriptErrorLog log([&now] { return now; });
        CapturedStdout output;
        for (int round = 0; round < 50; ++round) {
            for (int i = 0; i < texts; ++i) {
                log.report("a.lua:" + std::to_string(i) + ": boom");
                now += 0.01;  // windows pass while they take turns
            }
        }
        // Counts still waiting are written now, so the search below also covers the last lines.
        log.flush();
        const std::string said = output.take();
        for (int i = 0; i < texts; ++i) {
            // The colon after the number keeps text 1 from matching text 10, and a count line has
            // other words between the prefix and the error it names.
            const std::string full = "[LUA ERROR] a.lua:" + std::to_string(i) + ": boom\n";
            size_t count = 0;
            for (size_t at = said.find(full); at != std::string::npos; at = said.find(full, at + 1))
                count += at == 0 || said[at - 1] == '\n';
            EXPECT_EQ(count, 1u) << texts << " texts, text " << i;
        }
    }
}

// 4,096 distinct texts are told apart; errors of texts past them are
// counted together, and said in one line.
TEST(ScriptErrors, TextsPastTheBoundShareOneCount)
{
    // The clock stands still, so no window passes and the counts wait for the flush.
    ScriptErrorLog log([] { return 0.0; });
    CapturedStdout output;
    for (int i = 0; i < 4096 + 10; ++i)
        log.report("error " + std::to_string(i));
    // Texts 4096 to 4105 are the ten past the bound. These three repeats of one of them bring the
    // shared count to 13, while "error 0" was among the first 4096 and so gets a count line of its
    // own.
    for (int i = 0; i < 3; ++i)
        log.report("error 4100");
    log.report("error 0");
    log.flush();
    const std::string said = output.take();
    EXPECT_NE(said.find("[LUA ERROR] error 4095\n"), std::string::npos);
    EXPECT_EQ(said.find("[LUA ERROR] error 4096\n"), std::string::npos) << "past the bound";
    const std::string end = "[LUA ERROR] the same error 1 more time in the last 0 s: error 0\n"
                            "[LUA ERROR] 13 more errors in the last 0 s, of texts past the first 4096 told apart\n";
    // Without this stop a shorter output would make the unsigned subtraction below wrap round, and
    // substr would throw.
    ASSERT_GE(said.size(), end.size());
    EXPECT_EQ(said.substr(said.size() - end.size()), end);
}

// A chunk that does not compile is logged as a failed call is, and leaves the
// stack as it found it; with a message handler defined too, since the
// handler never sees a chunk that was not loaded.
TEST_F(Stack, RunStringLogsACompileError)
{
    // The handler is a global that stays defined for the following cases, so the cases that need
    // none come first; their empty text runs as a chunk that does nothing.
    const struct {
        const char* handler;
        const char* code;
        int result;
        const char* log;
    } cases[] = {
        {"", "return 3", 3, ""},
        {"", "return (", 0, "[LUA ERROR] [string \"return (\"]:1: unexpected symbol near '<eof>'\n"},
        {"function __G__TRACKBACK__(m) reported = m end", "x = = 1", 0,
         "[LUA ERROR] [string \"x = = 1\"]:1: unexpected symbol near '='\n"},
    };
    for (const auto& c : cases) {
        luaL_dostring(L, c.handler);
        lua_pushinteger(L, 99);
        CapturedStdout output;
        EXPECT_EQ(stack->runString(c.code), c.result) << c.code;
        EXPECT_EQ(output.take(), c.log) << c.code;
        // The 99 pushed before the call is the one value left, so neither the compile message nor
        // a result stays on the stack.
        EXPECT_EQ(lua_gettop(L), 1) << c.code;
        lua_settop(L, 0);
    }
    lua_getglobal(L, "reported");
    EXPECT_TRUE(lua_isnil(L, -1)) << "the message handler saw a chunk that never ran";
    lua_settop(L, 0);
}

TEST_F(Stack, CallHandlerAlwaysEmptiesTheStack)
{
    const int handler = handlerOf("return function(a, b) return a + b end");
    for (int id : {handler, 0, handler + 100}) {
        lua_pushinteger(L, 7);
        lua_pushinteger(L, 5);
        lua_pushinteger(L, 30);
        // Two arguments are taken, 5 and 30, which makes 35. The 7 below them goes too, unlike
        // with callFunction, and that also holds for the ids 0 and handler + 100, which have no
        // function.
        EXPECT_EQ(stack->callHandler(id, 2), id == handler ? 35 : 0) << id;
        EXPECT_EQ(lua_gettop(L), 0) << id;
    }
}

TEST_F(Stack, CallHandlerWithResultsHandsTheResultsToTheReader)
{
    const int handler = handlerOf("return function(a) return a, a * 2 end");
    const int failing = handlerOf("return function() error('no', 0) end");
    lua_pushstring(L, "below");
    lua_pushinteger(L, 21);
    std::vector<lua_Integer> got;
    // The reader finds the results on top, the first at -count, and must pop them itself. Here 21
    // and its double 42 are read in the order in which the function returned them.
    const LuaResultReader reader = [&got](lua_State* S, int count) {
        for (int i = -count; i < 0; ++i)
            got.push_back(lua_tointeger(S, i));
        lua_pop(S, count);
    };
    EXPECT_EQ(stack->callHandlerWithResults(handler, 1, 2, reader), 1);
    EXPECT_EQ(got, (std::vector<lua_Integer>{21, 42}));
    EXPECT_EQ(lua_gettop(L), 1);

    // No function under the id: 0, and the arguments do not stay behind.
    lua_pushinteger(L, 1);
    EXPECT_EQ(stack->callHandlerWithResults(handler + 50, 1, 2, reader), 0);
    EXPECT_EQ(lua_gettop(L), 1);

    CapturedStdout output;
    EXPECT_EQ(stack->callHandlerWithResults(failing, 0, 1, reader), 0);
    output.take();
    EXPECT_EQ(lua_gettop(L), 1);

    // Without a reader the results are dropped, with and without a message
    // handler below them.
    for (const char* trackback : {"__G__TRACKBACK__ = nil", "function __G__TRACKBACK__(m) return m end"}) {
        luaL_dostring(L, trackback);
        lua_pushinteger(L, 2);
        EXPECT_EQ(stack->callHandlerWithResults(handler, 1, 2, LuaResultReader()), 1) << trackback;
        EXPECT_EQ(lua_gettop(L), 1) << trackback;
        // Checking the bottom value as well as the height catches a wrong number of pops, which
        // could take "below" away or leave the message handler or a result in its place.
        EXPECT_STREQ(lua_tostring(L, 1), "below") << trackback;
    }
}

TEST_F(Stack, CallHandlerIntoArrayAppendsResultsLastFirst)
{
    // Five results of different kinds: the array gets true, 2.5 and 'text' in that order, as the
    // last result is appended first.
    const int handler = handlerOf("return function() return 'text', 2.5, true, nil, {} end");
    cc::__Array* results = cc::__Array::create();
    lua_pushinteger(L, 8);
    EXPECT_EQ(stack->callHandlerIntoArray(handler, 0, 5, results), 1);
    EXPECT_EQ(lua_gettop(L), 1);
    ASSERT_EQ(results->count(), 3u) << "nil and the table are left out";
    // A cast to the wrong type gives null, so the assertion below must come before the values are
    // read.
    auto* flag = dynamic_cast<cc::__Bool*>(results->getObjectAtIndex(0));
    auto* number = dynamic_cast<cc::__Double*>(results->getObjectAtIndex(1));
    auto* text = dynamic_cast<cc::__String*>(results->getObjectAtIndex(2));
    ASSERT_TRUE(flag && number && text);
    EXPECT_TRUE(flag->getValue());
    EXPECT_EQ(number->getValue(), 2.5);
    EXPECT_EQ(text->getCString(), std::string("text"));

    // A table that carries an object (tolua.inherit) gives that object.
    cc::__String* object = cc::__String::create("object");
    tolua_pushusertype(L, object, "cc.Ref");
    // The carrier function can reach the object only through a global, since its code is loaded as
    // a separate chunk.
    lua_setglobal(L, "object");
    const int carrier = handlerOf("return function() local t = {} tolua.inherit(t, object) return t, print end");
    cc::__Array* carried = cc::__Array::create();
    EXPECT_EQ(stack->callHandlerIntoArray(carrier, 0, 2, carried), 1);
    ASSERT_EQ(carried->count(), 1u) << "the function is left out";
    EXPECT_EQ(carried->getObjectAtIndex(0), object);
    luaL_dostring(L, "object = nil");
    lua_settop(L, 1);
}

TEST_F(Stack, RaiseScriptAssertOnlyInsideACall)
{
    EXPECT_FALSE(stack->raiseScriptAssert("outside"));
    // A lambda passed as a C function for Lua can't capture, so it reaches the stack through a
    // static. The assignment stands apart from the declaration because a static's initialiser runs
    // once, and a repeated test would keep the earlier stack.
    static LuaStack* current;
    current = stack.get();
    lua_register(L, "raise", [](lua_State* S) {
        current->raiseScriptAssert(lua_tostring(S, 1));
        return 0;
    });
    luaL_dostring(L, "function __G__TRACKBACK__(m) reported = m end");
    luaL_loadstring(L, "raise('x')");
    EXPECT_EQ(stack->callFunction(0), 0);
    lua_getglobal(L, "reported");
    EXPECT_STREQ(lua_tostring(L, -1), "ASSERT FAILED ON LUA EXECUTE: x");
    // For nil lua_tostring gives a null pointer, and the message then says "unknown" in place of a
    // text.
    luaL_loadstring(L, "raise(nil)");
    stack->callFunction(0);
    lua_getglobal(L, "reported");
    EXPECT_STREQ(lua_tostring(L, -1), "ASSERT FAILED ON LUA EXECUTE: unknown");
    lua_settop(L, 0);
}

TEST_F(Stack, SearchPathsAndModuleReload)
{
    // The path is not normalised: the slash given here and the one put before "?.lua" both stay,
    // hence the double slash.
    stack->appendScriptSearchPath("scripts/");
    ASSERT_TRUE(lua_harness::runString(L, R"(
        expect_true(package.path:sub(-#";scripts//?.lua") == ";scripts//?.lua", "appended as given")
        loads = 0
        package.preload.counted = function() loads = loads + 1; return loads end
        require "counted"
        test_done()
    )"));
    // An empty or null name gives 1 and does not run the module. The final count is therefore 3:
    // one from require and one from each of the two reloads by name, where a plain second require
    // would have used the cached result.
    EXPECT_EQ(stack->reloadModule(""), 1);
    EXPECT_EQ(stack->reloadModule(nullptr), 1);
    stack->reloadModule("counted");
    stack->reloadModule("counted");
    ASSERT_TRUE(lua_harness::runString(L, R"(
        expect_eq(loads, 3, "each reload runs the module again")
        test_done()
    )"));
}

TEST_F(Stack, RunStringAndGlobalFunction)
{
    EXPECT_EQ(stack->runString("return 6"), 6);
    EXPECT_EQ(stack->runString("return +"), 0) << "a chunk that does not compile";
    EXPECT_EQ(lua_gettop(L), 0);
    stack->runString("function answer() return 42 end; notfn = 1");
    EXPECT_EQ(stack->runGlobalFunction("answer"), 42);
    // A global that is a number and one that does not exist both give 0, and the empty stack
    // afterwards shows that nothing fetched for the lookup stays behind.
    EXPECT_EQ(stack->runGlobalFunction("notfn"), 0);
    EXPECT_EQ(stack->runGlobalFunction("absent"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Stack, DuplicateHandlerFilesTheSameFunctionAgain)
{
    const int handler = handlerOf("return function() return 9 end");
    const int copy = stack->duplicateHandler(handler);
    EXPECT_GT(copy, handler);
    lua_settop(L, 0);
    // Releasing the first id must not take the function from the copy, which still returns 9
    // below. Duplicating the released id then gives -1 and leaves the stack empty.
    stack->releaseHandler(handler);
    EXPECT_FALSE(stack->pushHandlerFunction(handler));
    EXPECT_EQ(stack->callHandler(copy, 0), 9);
    EXPECT_EQ(stack->duplicateHandler(handler), -1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// One error every frame is said in full once, then counted: a line per
// window of five seconds, or when the log ends; errors that take turns are
// each counted (a count line names its error when another was said since),
// also when one is not seen for a while.
TEST(ScriptErrors, RepeatsOfEachErrorAreCountedAndSaidOncePerWindow)
{
    const char* const kCrash = "b.lua:9: crash\nstack traceback:\n\tb.lua:9: in function 'f'";
    double now = 0;
    // The window of the first error starts at 0, and the report at 5 closes it: 1, 2.5, 4.9 and 5
    // make 4 repeats. The next one runs from 5 and collects 6, 7.5, 9 and 10, again 4. A flush
    // starts new windows as well, so at 16 the counts of the other two errors cover 5 s from the
    // flush at 11.
    const struct {
        // The seconds in a count line run from the last time that error was said or its count
        // closed: at 11 this gives 4 s since 7 and 3 s since 8. The 2.5 s from 16 to 18.5 are
        // written as 3.
        double at;
        const char* error;  // null: flush
        // A count line names its error by the first line alone, so the traceback of kCrash is not
        // repeated. At 5 and 18.5 the name is left out because the line said before was about the
        // same error.
        const char* said;
    } steps[] = {
        {0, "a.lua:3: boom", "[LUA ERROR] a.lua:3: boom\n"},
        {1, "a.lua:3: boom", ""},
        {2.5, "a.lua:3: boom", ""},
        {4.9, "a.lua:3: boom", ""},
        {5, "a.lua:3: boom", "[LUA ERROR] the same error 4 more times in the last 5 s\n"},
        {6, "a.lua:3: boom", ""},
        // Another line, and an error with a traceback; the three take turns.
        {7, "a.lua:4: boom", "[LUA ERROR] a.lua:4: boom\n"},
        {7.5, "a.lua:3: boom", ""},
        {8, kCrash, "[LUA ERROR] b.lua:9: crash\nstack traceback:\n\tb.lua:9: in function 'f'\n"},
        {8.5, "a.lua:4: boom", ""},
        {9, "a.lua:3: boom", ""},
        {10, "a.lua:3: boom", "[LUA ERROR] the same error 4 more times in the last 5 s: a.lua:3: boom\n"},
        {10.5, kCrash, ""},
        {11, nullptr,
         "[LUA ERROR] the same error 1 more time in the last 4 s: a.lua:4: boom\n"
         "[LUA ERROR] the same error 1 more time in the last 3 s: b.lua:9: crash\n"},
        {12, kCrash, ""},
        // Not seen for a window: still counted, not said in full again.
        {13.5, "a.lua:4: boom", ""},
        // Counts left when their errors stop are said once their window has passed.
        {16, "a.lua:3: boom",
         "[LUA ERROR] the same error 1 more time in the last 6 s: a.lua:3: boom\n"
         "[LUA ERROR] the same error 1 more time in the last 5 s: b.lua:9: crash\n"
         "[LUA ERROR] the same error 1 more time in the last 5 s: a.lua:4: boom\n"},
        {17, "a.lua:4: boom", ""},
        {18.5, nullptr, "[LUA ERROR] the same error 1 more time in the last 3 s\n"},
    };
    ScriptErrorLog log([&now] { return now; });
    for (const auto& step : steps) {
        now = step.at;
        // A new capture for each step ties the text to that step; a line written too early or too
        // late fails at its own time.
        CapturedStdout output;
        if (step.error)
            log.report(step.error);
        else
            log.flush();
        EXPECT_EQ(output.take(), step.said) << "at " << step.at;
    }
}

TEST_F(Stack, AFailedCallRepeatedIsLoggedOnceUntilTheCountIsSaid)
{
    CapturedStdout output;
    for (int i = 0; i < 3; ++i) {
        // The call takes the function off the stack, so the chunk is loaded anew each time. Its
        // text stays the same, which makes the second and third failures repeats of the first.
        luaL_loadstring(L, "error('every frame', 0)");
        EXPECT_EQ(stack->callFunction(0), 0);
    }
    // Without the flush the two repeats would still be waiting in the log when the output is read.
    stack->flushScriptErrors();
    EXPECT_EQ(output.take(),
              "[LUA ERROR] every frame\n[LUA ERROR] the same error 2 more times in the last 0 s\n");
}
