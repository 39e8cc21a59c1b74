// Time per call of generated ccui.Widget bindings from Lua against the bare
// form: a userdata holding the same widget under a plain metatable whose
// __index is a table of minimal lua_CFunctions making the same engine call.
// Each BM_generated_* reports "ns_per_call" and "vs_bare" (its time per call
// over the bare form's, measured in alternating rounds in one state).
#include "lua_cc_auto.hpp"
#include "lua_ccui_auto.hpp"

#include "LuaBasicConversions.h"
#include "tolua_refid.h"
#include "ui/UIStandIns.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

constexpr int kCallsPerRun = 1000;
constexpr int kRatioRounds = 300;

cc::ui::Widget* bare_widget(lua_State* L)
{
    return *static_cast<cc::ui::Widget**>(lua_touserdata(L, 1));
}

int bare_setActionTag(lua_State* L)
{
    bare_widget(L)->setActionTag(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}

int bare_isEnabled(lua_State* L)
{
    lua_pushboolean(L, bare_widget(L)->isEnabled());
    return 1;
}

const luaL_Reg kBareMethods[] = {
    {"setActionTag", bare_setActionTag},
    {"isEnabled", bare_isEnabled},
    {nullptr, nullptr},
};

// Modules cc and ccui, a button (a class derived from ccui.Widget) in the
// global "widget" and its bare peer in "bare".
class Bench {
public:
    Bench() : _L(luaL_newstate())
    {
        luaL_openlibs(_L);
        refid_tables_open(_L);
        lua_pushvalue(_L, LUA_GLOBALSINDEX);
        lua_cc_register_module(_L);
        lua_cc_ui_register_module(_L);
        lua_pop(_L, 1);
        _widget = new cc::ui::Button;
        push_lua_object<cc::ui::Widget>(_L, "ccui.Button", _widget);
        lua_setglobal(_L, "widget");
        *static_cast<cc::ui::Widget**>(lua_newuserdata(_L, sizeof(cc::ui::Widget*))) = _widget;
        lua_newtable(_L);
        lua_newtable(_L);
        luaL_register(_L, nullptr, kBareMethods);
        lua_setfield(_L, -2, "__index");
        lua_setmetatable(_L, -2);
        lua_setglobal(_L, "bare");
    }
    ~Bench()
    {
        lua_close(_L);
        _widget->release();
    }

    int compile(const std::string& call, const std::string& receiver)
    {
        std::string body = call;
        for (size_t at = body.find('$'); at != std::string::npos; at = body.find('$'))
            body.replace(at, 1, receiver);
        check(luaL_dostring(_L, ("return function(n) for i = 1, n do " + body + " end end").c_str()));
        return luaL_ref(_L, LUA_REGISTRYINDEX);
    }

    void run(int function)
    {
        lua_rawgeti(_L, LUA_REGISTRYINDEX, function);
        lua_pushinteger(_L, kCallsPerRun);
        check(lua_pcall(_L, 1, 0, 0));
    }

    double secondsPerCall(int function)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRatioRounds; ++i)
            run(function);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
               (double(kRatioRounds) * kCallsPerRun);
    }

private:
    void check(int status)
    {
        if (status != 0)
            throw std::runtime_error(lua_tostring(_L, -1));
    }

    lua_State* _L;
    cc::ui::Widget* _widget;
};

void measure(benchmark::State& state, const char* call, bool generated)
{
    Bench bench;
    const int mine = bench.compile(call, generated ? "widget" : "bare");
    for (auto _ : state)
        bench.run(mine);
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * kCallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (!generated)
        return;
    const int bare = bench.compile(call, "bare");
    double generatedTime = 0;
    double bareTime = 0;
    for (int round = 0; round < 5; ++round) {
        generatedTime += bench.secondsPerCall(mine);
        bareTime += bench.secondsPerCall(bare);
    }
    state.counters["vs_bare"] = generatedTime / bareTime;
}

#define UI_BENCH(name, call)                                                                    \
    void BM_generated_##name(benchmark::State& state) { measure(state, call, true); }         \
    void BM_bare_##name(benchmark::State& state) { measure(state, call, false); }             \
    BENCHMARK(BM_generated_##name);                                                           \
    BENCHMARK(BM_bare_##name)

UI_BENCH(setActionTag, "$:setActionTag(i)");
UI_BENCH(isEnabled, "local e = $:isEnabled()");

} // namespace
