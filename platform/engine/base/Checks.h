// Guards of programming errors: broken C++ preconditions and an unbalanced
// Lua stack. They run in checked builds (the CMake option DORVANE_CHECKS,
// on in the test, sanitizer and fuzz builds, off in release builds), where a
// failed check reports itself on stderr and aborts; elsewhere a check costs
// one test of a constant flag and evaluates nothing. Only base/Checks.cpp is
// compiled with the switch, so turning it over rebuilds one file.
#pragma once

namespace cc {

// Whether this build runs the checks.
extern const bool kChecksEnabled;

// Prints "check failed: <text> (file:line)" and aborts.
[[noreturn]] void checkFailed(const char* text, const char* file, int line);

} // namespace cc

// CC_CHECK(condition): in a checked build, aborts when the condition is false.
#define CC_CHECK(condition)                                          \
    do {                                                             \
        if (::cc::kChecksEnabled && !(condition))                    \
            ::cc::checkFailed(#condition, __FILE__, __LINE__);       \
    } while (0)
