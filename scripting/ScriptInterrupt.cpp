#include "ScriptInterrupt.h"

#include <lua.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string_view>

namespace script_interrupt {

namespace {

std::atomic<lua_State*> s_state{nullptr};
std::atomic<int> s_calls{0};
// The process's first stop signal, and when it came (monotonic nanoseconds).
volatile sig_atomic_t s_signal = 0;
std::atomic<long long> s_signalAt{0};
// When the outermost host call running began, once a signal came.
long long s_callStartAt = 0;
// A call is left to end by itself for this long after the signal or its start.
constexpr long long kGraceNanoseconds = 1000000000;
// Instructions between two looks at the clock.
constexpr int kHookInstructions = 1000;

// The raised stop: its error, and whether a message handler took it.
bool s_raised = false;
bool s_taken = false;
std::string s_message;

// The coroutines resumed through coroutine.resume or wrap that have not come
// back, outermost first; a deeper nest than the array is not tracked.
constexpr int kMaxRunning = 256;
lua_State* s_running[kMaxRunning];
std::atomic<int> s_runningCount{0};

// Where the script was last seen after the signal, as the line to write when
// the process ends at once: two buffers, the one written and the one shown.
constexpr size_t kSeenBytes = 8192;
char s_seen[2][kSeenBytes];
size_t s_seenLength[2];
std::atomic<int> s_seenIndex{-1};
long long s_seenAt = 0;
constexpr long long kSeenEveryNanoseconds = 20000000;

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

// Pushes the stop's error as raised where L runs: the place of the innermost
// Lua code (where the script is stuck), the signal, the traceback.
void pushStopText(lua_State* L)
{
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
}

// Keeps "[LUA ERROR] <text>" as where the script was last seen.
void remember(const char* text, size_t length)
{
    const int index = s_seenIndex.load() == 0 ? 1 : 0;
    char* out = s_seen[index];
    const std::string_view prefix = "[LUA ERROR] ";
    length = std::min(length, kSeenBytes - prefix.size() - 1);
    std::memcpy(out, prefix.data(), prefix.size());
    std::memcpy(out + prefix.size(), text, length);
    out[prefix.size() + length] = '\n';
    s_seenLength[index] = prefix.size() + length + 1;
    s_seenIndex.store(index);
}

void stopHook(lua_State* L, lua_Debug* ar);

// The hook on the state and on every coroutine running now.
void hookRunning(int instructions)
{
    if (lua_State* L = s_state.load())
        lua_sethook(L, stopHook, LUA_MASKCOUNT, instructions);
    const int count = std::min(s_runningCount.load(), kMaxRunning);
    for (int i = 0; i < count; ++i)
        lua_sethook(s_running[i], stopHook, LUA_MASKCOUNT, instructions);
}

void raiseStop(lua_State* L)
{
    lua_pushlstring(L, s_message.data(), s_message.size());
    lua_error(L);
}

void stopHook(lua_State* L, lua_Debug*)
{
    if (s_calls.load() == 0)
        return;  // Lua run outside a host call (a collector)
    if (s_raised)
        raiseStop(L);
    if (lua_gethookcount(L) != kHookInstructions)  // a later call: an eye on the clock again
        lua_sethook(L, stopHook, LUA_MASKCOUNT, kHookInstructions);
    const long long now = monotonicNanoseconds();
    if (now - std::max(s_signalAt.load(), s_callStartAt) < kGraceNanoseconds) {
        // It may still end by itself; if the process must end first, this is where it was.
        if (now - s_seenAt >= kSeenEveryNanoseconds) {
            s_seenAt = now;
            pushStopText(L);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            remember(text, length);
            lua_pop(L, 1);
        }
        return;
    }
    pushStopText(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    s_message.assign(text, length);
    remember(text, length);
    lua_pop(L, 1);
    s_raised = true;
    s_taken = false;
    // Raised again at the next instruction of whatever runs, up to the host.
    hookRunning(1);
    lua_sethook(L, stopHook, LUA_MASKCOUNT, 1);
    raiseStop(L);
}

// A coroutine between its resume and its return or yield.
class Running {
public:
    explicit Running(lua_State* co)
    {
        const int count = s_runningCount.load();
        if (count < kMaxRunning)
            s_running[count] = co;
        s_runningCount.store(count + 1);
        // One made before the signal and resumed after it.
        if (s_signal != 0)
            lua_sethook(co, stopHook, LUA_MASKCOUNT, s_raised ? 1 : kHookInstructions);
    }
    ~Running() { s_runningCount.fetch_sub(1); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

// Resumes co with the narg values on top of L, as Lua's own resume does:
// the count of results moved onto L, or -1 with the error on top.
int resumeCoroutine(lua_State* L, lua_State* co, int narg)
{
    const char* refused = nullptr;  // the state that cannot be resumed
    if (co == L) {
        refused = "running";
    } else if (lua_status(co) == 0) {
        lua_Debug ar;
        if (lua_getstack(co, 0, &ar) > 0)
            refused = "normal";
        else if (lua_gettop(co) == 0)
            refused = "dead";
    } else if (lua_status(co) != LUA_YIELD) {
        refused = "dead";
    }
    if (!lua_checkstack(co, narg))
        luaL_error(L, "too many arguments to resume");
    if (refused) {
        lua_pushfstring(L, "cannot resume %s coroutine", refused);
        return -1;
    }
    lua_xmove(L, co, narg);
    lua_setlevel(L, co);
    int status = 0;
    {
        Running running(co);
        status = lua_resume(co, narg);
    }
    if (status == 0 || status == LUA_YIELD) {
        const int count = lua_gettop(co);
        if (!lua_checkstack(L, count + 1))
            luaL_error(L, "too many results to resume");
        lua_xmove(co, L, count);
        return count;
    }
    lua_xmove(co, L, 1);
    return -1;
}

int coroutineResume(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    const int count = resumeCoroutine(L, co, lua_gettop(L) - 1);
    if (count < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(count + 1));
    return count + 1;
}

int resumeWrapped(lua_State* L)
{
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int count = resumeCoroutine(L, co, lua_gettop(L));
    if (count < 0) {
        if (lua_isstring(L, -1)) {  // the caller's place first, as Lua's wrap says it
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return count;
}

int coroutineWrap(lua_State* L)
{
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, resumeWrapped, 1);
    return 1;
}

} // namespace

void watch(lua_State* L)
{
    s_state.store(L);
    lua_getglobal(L, "coroutine");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, coroutineResume);
        lua_setfield(L, -2, "resume");
        lua_pushcfunction(L, coroutineWrap);
        lua_setfield(L, -2, "wrap");
    }
    lua_pop(L, 1);
}

void unwatch(lua_State* L) { s_state.compare_exchange_strong(L, nullptr); }

void enterCall()
{
    if (s_calls.fetch_add(1) == 0 && s_signal != 0)
        s_callStartAt = monotonicNanoseconds();
}

void leaveCall()
{
    if (s_calls.fetch_sub(1) == 1) {
        s_raised = false;
        s_taken = false;
        s_seenIndex.store(-1);  // what the next call does is its own
    }
}

StopRequest takeStopSignal(int signalNumber)
{
    const long long now = monotonicNanoseconds();
    if (s_signal == 0) {
        s_signalAt.store(now);
        s_signal = signalNumber;
        // Lua allows setting a hook from a signal handler.
        hookRunning(kHookInstructions);
        return StopRequest::Stop;
    }
    return now - s_signalAt.load() < kGraceNanoseconds ? StopRequest::Same : StopRequest::EndNow;
}

bool stopRaised() { return s_raised; }

const std::string& stopMessage() { return s_message; }

bool takeStopForHandler()
{
    if (!s_raised || s_taken)
        return false;
    s_taken = true;
    return true;
}

bool stopTakenByHandler() { return s_taken; }

void sayWhereStopped()
{
    if (s_calls.load() == 0 || s_signal == 0)
        return;
    const int index = s_seenIndex.load();
    if (index >= 0) {
        writeOut(std::string_view(s_seen[index], s_seenLength[index]));
        return;
    }
    writeOut("[LUA ERROR] stopped by ");
    writeOut(signalName(s_signal));
    writeOut(": the script did not return\n");
}

void writeOut(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace script_interrupt
