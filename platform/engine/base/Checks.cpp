/*
 * Turns the build switch into a linkable constant and reports failed checks, flushing stderr
 * before abort ends the process.
 */
#include "base/Checks.h"

#include <cstdio>
#include <cstdlib>

#ifndef DORVANE_CHECKS
#define DORVANE_CHECKS 0
#endif

namespace cc {

extern const bool kChecksEnabled = DORVANE_CHECKS != 0;

void checkFailed(const char* text, const char* file, int line)
{
    std::fprintf(stderr, "check failed: %s (%s:%d)\n", text, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace cc
