// The engine fixture of the scripting tests.
#include "engine_fixture.h"

#include "base/EventCustom.h"
#include "tolua_refid.h"

#include <typeinfo>

#include <lua.hpp>

namespace {

// Pairs of a type and its base. A base stands before the types derived from it, because tolua
// copies the base's list of ancestors when the derived class is declared. cc.Ref is declared
// separately, ahead of the list.
const char* const kTypes[][2] = {
    {"cc.Node", "cc.Ref"},        {"cc.MenuItem", "cc.Node"}, {"cc.Event", "cc.Ref"},
    {"cc.EventCustom", "cc.Event"}, {"cc.Touch", "cc.Ref"},   {"cc.TableView", "cc.Node"},
    {"cc.TableViewCell", "cc.Node"}, {"ccs.Armature", "cc.Node"}, {"ccs.Bone", "cc.Node"},
};

void registerTestTypes(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    // The metatables of all types are made first; the class declarations below then link them to
    // their bases.
    for (const auto& type : kTypes)
        tolua_usertype(L, type[0]);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "TestRef", "cc.Ref", "", nullptr);
    for (const auto& type : kTypes)
        tolua_cclass(L, type[0], type[0], type[1], nullptr);
    tolua_endmodule(L);
}

} // namespace

void EngineTest::SetUp()
{
    engine = lua_harness::scriptEngine();
    stack = engine->getLuaStack();
    L = stack->getLuaState();
    registerTestTypes(L);
    cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    // Objects of this run-time class are pushed under its own Lua type.
    lua_type_name_map(L)[typeid(cc::EventCustom).name()] = "cc.EventCustom";
    // The Lua state outlives a single test, so values left in these globals by an earlier one are
    // cleared.
    luaL_dostring(L, "got = nil; __G__TRACKBACK__ = nil");
    lua_settop(L, 0);
}

void EngineTest::TearDown()
{
    lua_settop(L, 0);
}

// The result is pasted into the function as Lua source: "3" and "true" work as they are, while a
// string would need its own quotes.
int EngineTest::record(void* object, ScriptHandlerMgr::HandlerKind kind, const char* result)
{
    const std::string code =
        std::string("return function(...) got = { n = select('#', ...), ... }; return ") + result + " end";
    luaL_dostring(L, code.c_str());
    const int handler = refid_ref_function(L, -1);
    lua_settop(L, 0);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(object, handler, kind);
    return handler;
}

testing::AssertionResult EngineTest::check(const std::string& code)
{
    return lua_harness::runString(L, code + "\ntest_done()", "check");
}
