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
// Once a signal came, the clock is looked at every this many Lua
// instructions and at every return of a function (a loop whose time goes to
// C calls runs few instructions). No hook is set before a signal: a call
// costs nothing more until then.
constexpr int kHookInstructions = 1000;
constexpr int kWatchMask = LUA_MASKCOUNT | LUA_MASKRET;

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

// Text put together in a fixed buffer, without allocating: a signal handler
// uses it too. What does not fit is cut off.
class FixedText {
public:
    FixedText(char* out, size_t capacity) : _out(out), _capacity(capacity) {}

    FixedText& operator<<(std::string_view text)
    {
        const size_t count = std::min(text.size(), _capacity - _length);
        std::memcpy(_out + _length, text.data(), count);
        _length += count;
        return *this;
    }
    FixedText& operator<<(int value)
    {
        char digits[16];
        size_t at = sizeof digits;
        unsigned rest = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[--at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (value < 0)
            digits[--at] = '-';
        return *this << std::string_view(digits + at, sizeof digits - at);
    }
    size_t size() const { return _length; }

private:
    char* _out;
    size_t _capacity;
    size_t _length = 0;
};

constexpr int kTracebackLevels = 64;

// The place of the innermost Lua code running in L (where the script is
// stuck): its current line, or where its function starts when it has run no
// line yet (a loop of jumps alone, in a finaliser). False when no Lua code runs.
bool innermostPlace(lua_State* L, lua_Debug* place, int* line)
{
    bool found = false;
    lua_Debug ar;
    for (int level = 0; level < kTracebackLevels && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            *place = ar;
            *line = ar.currentline;
            return true;
        }
        if (!found && *ar.what == 'L' && ar.linedefined > 0) {
            *place = ar;
            *line = ar.linedefined;
            found = true;
        }
    }
    return found;
}

// "<file>:<line>: stopped by <signal>: the script did not return" (without
// the place when no Lua code runs in L), then the traceback as
// debug.traceback words it. Reads the state only: safe in a signal handler
// on the thread that runs L, unless the signal came inside Lua's own code
// while it resized the call records.
void formatStop(lua_State* L, FixedText& text)
{
    lua_Debug ar;
    int line = 0;
    if (innermostPlace(L, &ar, &line))
        text << ar.short_src << ":" << line << ": ";
    text << "stopped by " << signalName(s_signal) << ": the script did not return\nstack traceback:";
    for (int level = 0; level < kTracebackLevels && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sln", &ar);
        text << "\n\t" << ar.short_src << ":";
        if (ar.currentline > 0)
            text << ar.currentline << ":";
        if (*ar.namewhat != '\0')
            text << " in function '" << ar.name << "'";
        else if (*ar.what == 'm')
            text << " in main chunk";
        else if (*ar.what == 'C' || *ar.what == 't')
            text << " ?";
        else
            text << " in function <" << ar.short_src << ":" << ar.linedefined << ">";
    }
}

constexpr std::string_view kLinePrefix = "[LUA ERROR] ";

// "[LUA ERROR] <stop text>\n" for L into `out`: its length.
size_t formatStopLine(lua_State* L, char* out, size_t capacity)
{
    FixedText text(out, capacity - 1);
    text << kLinePrefix;
    formatStop(L, text);
    out[text.size()] = '\n';
    return text.size() + 1;
}

// Keeps the stop text for L as where the script was last seen; returns it
// without the line's prefix and end.
std::string_view remember(lua_State* L)
{
    const int index = s_seenIndex.load() == 0 ? 1 : 0;
    s_seenLength[index] = formatStopLine(L, s_seen[index], kSeenBytes);
    s_seenIndex.store(index);
    return std::string_view(s_seen[index] + kLinePrefix.size(), s_seenLength[index] - kLinePrefix.size() - 1);
}

void stopHook(lua_State* L, lua_Debug* ar);

// The hook that watches the clock, or (once the stop is raised) the one that
// raises it again at the next instruction.
void setStopHook(lua_State* L, bool raised)
{
    if (raised)
        lua_sethook(L, stopHook, LUA_MASKCOUNT, 1);
    else
        lua_sethook(L, stopHook, kWatchMask, kHookInstructions);
}

// The hook on the state and on every coroutine running now.
void hookRunning(bool raised)
{
    if (lua_State* L = s_state.load())
        setStopHook(L, raised);
    const int count = std::min(s_runningCount.load(), kMaxRunning);
    for (int i = 0; i < count; ++i)
        setStopHook(s_running[i], raised);
}

void raiseStop(lua_State* L)
{
    lua_pushlstring(L, s_message.data(), s_message.size());
    lua_error(L);
}

void stopHook(lua_State* L, lua_Debug* ar)
{
    if (s_calls.load() == 0)
        return;  // Lua run outside a host call (a collector)
    if (s_raised) {
        // Raised again by instructions only: a return may be the message
        // handler's, which must not fail.
        if (ar->event == LUA_HOOKCOUNT)
            raiseStop(L);
        return;
    }
    if (lua_gethookmask(L) != kWatchMask || lua_gethookcount(L) != kHookInstructions)
        setStopHook(L, false);  // a later call: an eye on the clock again
    const long long now = monotonicNanoseconds();
    if (now - std::max(s_signalAt.load(), s_callStartAt) < kGraceNanoseconds) {
        // It may still end by itself; if the process must end first, this is where it was.
        if (now - s_seenAt >= kSeenEveryNanoseconds) {
            s_seenAt = now;
            remember(L);
        }
        return;
    }
    s_message.assign(remember(L));
    s_raised = true;
    s_taken = false;
    // Raised again at the next instruction of whatever runs, up to the host.
    hookRunning(true);
    setStopHook(L, true);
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
            setStopHook(co, s_raised);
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

// debug.sethook (upvalue 1) as Lua's, but once a stop signal came the
// stop's hook stays on the thread: a script cannot clear or replace it.
int setHookKeepingStop(lua_State* L)
{
    lua_State* thread = lua_type(L, 1) == LUA_TTHREAD ? lua_tothread(L, 1) : L;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    if (s_signal != 0)
        setStopHook(thread, s_raised);
    return 0;
}

// The innermost coroutine running, else the state.
lua_State* runningState()
{
    const int count = s_runningCount.load();
    if (count > 0 && count <= kMaxRunning)
        return s_running[count - 1];
    return s_state.load();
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
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "sethook");
        if (lua_isfunction(L, -1)) {
            lua_pushcclosure(L, setHookKeepingStop, 1);
            lua_setfield(L, -2, "sethook");
        } else {
            lua_pop(L, 1);
        }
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
        hookRunning(false);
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
    // A raised stop whose call did not end (its error handler loops): where it was raised.
    if (s_raised && index >= 0) {
        writeOut(std::string_view(s_seen[index], s_seenLength[index]));
        return;
    }
    // Else where the script runs now: no hook may have run since the signal
    // (a finaliser runs without hooks, a C call may not return).
    lua_State* L = runningState();
    lua_Debug place;
    int line = 0;
    if (L && innermostPlace(L, &place, &line)) {
        static char text[kSeenBytes];
        writeOut(std::string_view(text, formatStopLine(L, text, sizeof text)));
        return;
    }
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
