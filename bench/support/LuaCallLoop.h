// Timing of Lua calls made in a loop: `for i = 1, n do <call> end` compiled
// once into a function kept in the registry, run kCallsPerRun calls at a time,
// and the measure shared by the benchmarks that weigh a generated binding
// against its bare form.
#pragma once

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "support/ShortRun.h"
#include "tolua_refid.h"

#include <chrono>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

constexpr int kCallsPerRun = 1000;
const int kRatioRounds = sized(300, 3);

// A new state with the standard libraries, the reference tables and
// `modules` registered into the globals.
inline lua_State* newStateWithModules(std::initializer_list<lua_CFunction> modules)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    refid_tables_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (lua_CFunction registerModule : modules)
        registerModule(L);
    lua_pop(L, 1);
    return L;
}

// Throws the message on top of the stack when `status` is a Lua error.
inline void checkLua(lua_State* L, int status)
{
    if (status != 0)
        throw std::runtime_error(lua_tostring(L, -1));
}

// Compiles `for i = 1, n do <call> end` with `receiver` in place of each "$"
// of `call` into a function kept in the registry; returns its reference.
inline int compileCallLoop(lua_State* L, const std::string& call, const std::string& receiver)
{
    std::string body = call;
    for (size_t at = body.find('$'); at != std::string::npos; at = body.find('$'))
        body.replace(at, 1, receiver);
    checkLua(L, luaL_dostring(L, ("return function(n) for i = 1, n do " + body + " end end").c_str()));
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

inline void runCallLoop(lua_State* L, int function)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    lua_pushinteger(L, kCallsPerRun);
    checkLua(L, lua_pcall(L, 1, 0, 0));
}

// Seconds per call of `function` over kRatioRounds runs.
inline double secondsPerCall(lua_State* L, int function)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRatioRounds; ++i)
        runCallLoop(L, function);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds / (double(kRatioRounds) * kCallsPerRun);
}

// Seconds per call of each of `functions`, measured in `rounds` alternating
// rounds so that every form sees the same machine state.
inline std::vector<double> interleavedSecondsPerCall(lua_State* L, const std::vector<int>& functions,
                                                     int rounds = 5)
{
    std::vector<double> total(functions.size(), 0.0);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < functions.size(); ++i)
            total[i] += secondsPerCall(L, functions[i]);
    }
    for (double& seconds : total)
        seconds /= rounds;
    return total;
}

// Reports "ns_per_call" of the benchmark loop, run kCallsPerRun calls an iteration.
inline void reportNsPerCall(benchmark::State& state)
{
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * kCallsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times `call` on `receiver` (generated) or `bareReceiver` (bare) as
// "ns_per_call"; the generated form also reports "vs_bare", its time per call
// over the bare form's, both measured in alternating rounds in `L`.
inline void measureCalls(benchmark::State& state, lua_State* L, const char* call, const char* receiver,
                         const char* bareReceiver, bool generated)
{
    const int mine = compileCallLoop(L, call, generated ? receiver : bareReceiver);
    for (auto _ : state)
        runCallLoop(L, mine);
    reportNsPerCall(state);
    if (!generated)
        return;
    const int bare = compileCallLoop(L, call, bareReceiver);
    const std::vector<double> seconds = interleavedSecondsPerCall(L, {mine, bare});
    state.counters["vs_bare"] = seconds[0] / seconds[1];
}

} // namespace bench
