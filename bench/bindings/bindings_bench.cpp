// Calls per second through the generated bindings of cc.Node against a
// minimal hand-written lua_CFunction doing the same engine call. Both are
// called as methods of the same class, so the lookup costs are equal and
// the difference is the generated body (receiver check, count dispatch,
// conversions).
#include "lua_cc_auto.hpp"

#include "LuaBasicConversions.h"
#include "classes/CoreModule.h"
#include "tolua_refid.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <stdexcept>

namespace {

constexpr int kCallsPerRun = 1000;

int minimal_setTag(lua_State* L)
{
    auto* node = static_cast<cc::Node*>(tolua_tousertype(L, 1, nullptr));
    node->setTag(static_cast<int>(lua_tonumber(L, 2)));
    lua_settop(L, 1);
    return 1;
}

int minimal_getAnchorPoint(lua_State* L)
{
    auto* node = static_cast<cc::Node*>(tolua_tousertype(L, 1, nullptr));
    push_lua_vec2(L, node->getAnchorPoint());
    return 1;
}

// A Lua state with module cc, a node in the global "node" and the two
// minimal functions added to the class cc.Node.
class Bench {
public:
    Bench() : _L(luaL_newstate())
    {
        luaL_openlibs(_L);
        refid_tables_open(_L);
        lua_pushvalue(_L, LUA_GLOBALSINDEX);
        lua_cc_register_module(_L);
        lua_pop(_L, 1);
        luaL_getmetatable(_L, "cc.Node");
        lua_pushcfunction(_L, minimal_setTag);
        lua_setfield(_L, -2, "minimal_setTag");
        lua_pushcfunction(_L, minimal_getAnchorPoint);
        lua_setfield(_L, -2, "minimal_getAnchorPoint");
        lua_pop(_L, 1);
        _node = cc::Node::create();
        _node->retain();
        push_lua_object<cc::Node>(_L, "cc.Node", _node);
        lua_setglobal(_L, "node");
    }
    ~Bench()
    {
        lua_close(_L);
        _node->release();
    }

    // Compiles `for i = 1, n do <call> end` into a function kept in the registry.
    int compile(const char* call)
    {
        std::string code = std::string("return function(n) for i = 1, n do ") + call + " end end";
        if (luaL_dostring(_L, code.c_str()) != 0)
            throw std::runtime_error(lua_tostring(_L, -1));
        return luaL_ref(_L, LUA_REGISTRYINDEX);
    }

    void run(int function)
    {
        lua_rawgeti(_L, LUA_REGISTRYINDEX, function);
        lua_pushinteger(_L, kCallsPerRun);
        if (lua_pcall(_L, 1, 0, 0) != 0)
            throw std::runtime_error(lua_tostring(_L, -1));
    }

private:
    lua_State* _L;
    cc::Node* _node;
};

void measure(benchmark::State& state, const char* call)
{
    Bench bench;
    const int function = bench.compile(call);
    for (auto _ : state)
        bench.run(function);
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_generated_setTag(benchmark::State& state) { measure(state, "node:setTag(i)"); }
void BM_minimal_setTag(benchmark::State& state) { measure(state, "node:minimal_setTag(i)"); }
void BM_generated_getAnchorPoint(benchmark::State& state) { measure(state, "node:getAnchorPoint()"); }
void BM_minimal_getAnchorPoint(benchmark::State& state) { measure(state, "node:minimal_getAnchorPoint()"); }

BENCHMARK(BM_generated_setTag);
BENCHMARK(BM_minimal_setTag);
BENCHMARK(BM_generated_getAnchorPoint);
BENCHMARK(BM_minimal_getAnchorPoint);

} // namespace
