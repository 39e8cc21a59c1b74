// Stop signals and the script calls they stop. After a stop signal, a host
// call into Lua that runs on for a second after the signal (or after its own
// start, when later) is stopped with an error that names the place, the
// signal and the traceback, in whichever coroutine runs; once raised, the
// stop is raised again until the outermost host call returns. The state is
// the one the process runs its scripts in. From the signal on, the clock is
// read every thousand instructions and at every return of a function, so a
// loop of C calls is stopped too; debug.sethook cannot clear that hook.
#pragma once

#include <string>
#include <string_view>

struct lua_State;

namespace script_interrupt {

// The state whose calls a stop signal stops; its coroutine.resume and
// coroutine.wrap are replaced by ones that let the stop reach the running
// coroutine. unwatch forgets the state if it still is that state.
void watch(lua_State* L);
void unwatch(lua_State* L);
// Around every protected call from the host.
void enterCall();
void leaveCall();

// What a stop signal asks for.
enum class StopRequest {
    Stop,   // the first: stop a script that does not return
    Same,   // one within a second of the first (GNU timeout signals the program, then its group): nothing more
    EndNow, // a later one: the process ends at once
};
// From a signal handler on the thread that runs the scripts.
StopRequest takeStopSignal(int signalNumber);

// True from the stop's raise until the outermost host call returns.
bool stopRaised();
// The raised stop's error: "<file>:<line>: stopped by SIGTERM: the script
// did not return" and the traceback.
const std::string& stopMessage();
// True once per raised stop: the first message handler to see it reports it.
bool takeStopForHandler();
// Whether a message handler took the raised stop.
bool stopTakenByHandler();

// From a signal handler, before the process ends at once while a host call
// runs: "[LUA ERROR] <file>:<line>: stopped by ..." with the traceback: where
// a raised stop was raised, else where the script runs now (a loop in a
// finaliser, which no hook reaches, a C call that does not return), else
// without a place.
void sayWhereStopped();

// Writes the text whole to standard output, without stdio: safe in a signal
// handler and at the program's end.
void writeOut(std::string_view text);

} // namespace script_interrupt
