// What the host says of script errors no "__G__TRACKBACK__" reports: each
// error in full once, then the same error (same text, so same place) counted
// and said in one line per window, and a stop signal that ends a script call
// which never returns.
#pragma once

#include <csignal>
#include <functional>
#include <string>

struct lua_State;

class ScriptErrorLog {
public:
    // Seconds on a steady clock.
    using Clock = std::function<double()>;
    // Repeats of one error are said at most once in this many seconds.
    static constexpr double kRepeatWindowSeconds = 5;

    explicit ScriptErrorLog(Clock clock = {});
    // Says what is still counted.
    ~ScriptErrorLog();

    // Logs "[LUA ERROR] <text>", or counts it when it repeats the last one.
    void report(const std::string& text);
    // Says the repeats counted since the last line, if any.
    void flush();

private:
    void sayRepeats(double now);

    Clock _clock;
    std::string _last;
    long _repeats = 0;
    double _windowStart = 0;
};

// Stop signals and the script call they interrupt. The state is the one the
// process runs its scripts in; calls count its protected calls into Lua.
namespace script_interrupt {

// The state whose calls a stop signal interrupts; unwatch forgets it if it
// still is that state.
void watch(lua_State* L);
void unwatch(lua_State* L);
// Around every protected call from the host.
void enterCall();
void leaveCall();
// From a signal handler: when a call is running, and only for the process's
// first stop signal, stops the script with an error that names the signal
// and carries the Lua traceback, once the call has run on for a second after
// the signal (a call that ends sooner is left alone). True when it armed.
bool interruptFromSignal(int signalNumber);

} // namespace script_interrupt
