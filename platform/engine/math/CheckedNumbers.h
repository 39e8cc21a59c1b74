// Checks of the numbers a caller hands to a physics or navigation library,
// made before they are stored or handed on. A number outside the rule is
// refused with std::invalid_argument ("<what> must be <rule>"), which the
// bindings raise as a Lua error.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

namespace cc {

[[noreturn]] inline void refuseNumber(const char* what, const char* rule)
{
    throw std::invalid_argument(std::string(what) + " must be " + rule);
}

inline void requireFinite(double value, const char* what)
{
    if (!std::isfinite(value))
        refuseNumber(what, "a finite number");
}

inline void requireNonNegative(double value, const char* what)
{
    if (!(std::isfinite(value) && value >= 0))
        refuseNumber(what, "a finite number not below 0");
}

// A limit may be infinite (no limit) but not NaN.
inline void requireNumber(double value, const char* what)
{
    if (std::isnan(value))
        refuseNumber(what, "a number");
}

} // namespace cc
