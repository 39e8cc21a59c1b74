#include "ScriptErrorLog.h"

#include "LuaErrors.h"
#include "base/Ref.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

ScriptErrorLog::ScriptErrorLog(Clock clock) : _clock(clock ? std::move(clock) : Clock(steadySeconds)) {}

ScriptErrorLog::~ScriptErrorLog() { flush(); }

void ScriptErrorLog::report(const std::string& text)
{
    const double now = _clock();
    if (text == _last && !_last.empty()) {
        ++_repeats;
        if (now - _windowStart >= kRepeatWindowSeconds)
            sayRepeats(now);
        return;
    }
    flush();
    cc::log(lua_texts::kScriptError, text.c_str());
    _last = text;
    _windowStart = now;
}

void ScriptErrorLog::flush()
{
    if (_repeats > 0)
        sayRepeats(_clock());
}

void ScriptErrorLog::sayRepeats(double now)
{
    const long seconds = std::lround(std::max(now - _windowStart, 0.0));
    cc::log(lua_texts::kScriptErrorRepeats, _repeats, _repeats == 1 ? "time" : "times", seconds);
    _repeats = 0;
    _windowStart = now;
}

namespace script_interrupt {

namespace {

std::atomic<lua_State*> s_state{nullptr};
std::atomic<int> s_calls{0};
volatile sig_atomic_t s_signal = 0;
// When the signal came, in nanoseconds of the monotonic clock.
std::atomic<long long> s_signalAt{0};
// A call that ends within this time of the signal is left to end by itself.
constexpr long long kGraceNanoseconds = 1000000000;
// Instructions between two looks at the clock.
constexpr int kHookInstructions = 1000;

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a signal handler
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

const char* signalName(int number)
{
    switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}

// "\n\t<where>: in <what>" for every level, as debug.traceback words it.
void pushTraceback(lua_State* L)
{
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    luaL_addstring(&buffer, "stack traceback:");
    lua_Debug ar;
    for (int level = 0; level < 64 && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sln", &ar);
        lua_pushfstring(L, "\n\t%s:", ar.short_src);
        luaL_addvalue(&buffer);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%d:", ar.currentline);
            luaL_addvalue(&buffer);
        }
        if (*ar.namewhat != '\0')
            lua_pushfstring(L, " in function '%s'", ar.name);
        else if (*ar.what == 'm')
            lua_pushliteral(L, " in main chunk");
        else if (*ar.what == 'C' || *ar.what == 't')
            lua_pushliteral(L, " ?");
        else
            lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
}

void stopHook(lua_State* L, lua_Debug*)
{
    if (s_calls.load() == 0) {
        lua_sethook(L, nullptr, 0, 0);  // the call ended before the hook ran
        return;
    }
    if (monotonicNanoseconds() - s_signalAt.load() < kGraceNanoseconds)
        return;  // it may still end by itself
    lua_sethook(L, nullptr, 0, 0);
    // The place of the innermost Lua code: where the script was stuck.
    lua_Debug ar;
    const char* where = "";
    int line = 0;
    for (int level = 0; level < 64 && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            where = ar.short_src;
            line = ar.currentline;
            break;
        }
    }
    const char* name = signalName(s_signal);
    if (line > 0)
        lua_pushfstring(L, "%s:%d: stopped by %s: the script did not return\n", where, line, name);
    else
        lua_pushfstring(L, "stopped by %s: the script did not return\n", name);
    pushTraceback(L);
    lua_concat(L, 2);
    lua_error(L);
}

} // namespace

void watch(lua_State* L) { s_state.store(L); }

void unwatch(lua_State* L)
{
    s_state.compare_exchange_strong(L, nullptr);
}

void enterCall() { s_calls.fetch_add(1); }

void leaveCall()
{
    // The calls ended by themselves: nothing is left to stop.
    if (s_calls.fetch_sub(1) == 1 && s_signal != 0) {
        if (lua_State* L = s_state.load())
            lua_sethook(L, nullptr, 0, 0);
    }
}

bool interruptFromSignal(int signalNumber)
{
    lua_State* L = s_state.load();
    if (!L || s_calls.load() == 0 || s_signal != 0)
        return false;
    s_signal = signalNumber;
    s_signalAt.store(monotonicNanoseconds());
    // Lua allows setting a hook from a signal handler.
    lua_sethook(L, stopHook, LUA_MASKCOUNT, kHookInstructions);
    return true;
}

} // namespace script_interrupt
