// The engine's assertion convention for the simulator runtime: the message is
// offered to the script engine first; when no script takes it, "Assert
// failed: %s" is logged and the process's assertion fails with the condition
// (a no-op in builds without assertions, where the call goes on).
#pragma once

namespace player {

// True when the condition holds; otherwise reports and returns false.
bool simulatorAssert(bool condition, const char* conditionText, const char* message);

} // namespace player

#define SIMULATOR_ASSERT(cond, msg) ::player::simulatorAssert((cond), #cond, (msg))
