// Checks of the numbers a caller hands to a physics or navigation library,
// made before they are stored or handed on. A number outside the rule is
// refused with std::invalid_argument ("<what> must be <rule>"), which the
// bindings raise as a Lua error.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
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

// `value` cut toward zero and held within [low, high], NaN giving `low`: the
// form in which a script's number reaches an int (a size in pixels, a font
// size, a GL rectangle), where a plain cast of an out-of-range number is
// undefined.
inline int clampedInt(double value, int low, int high)
{
    if (std::isnan(value))
        return low;
    return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

// The longest side of a frame or a screen-sized texture, in pixels.
constexpr int kMostFrameSide = 16384;

// The largest font size a label is drawn at, in points.
constexpr int kMostFontSize = 4096;

// `value` cut toward zero and held within the range of int, NaN giving 0.
inline int saturatedInt(double value)
{
    return std::isnan(value) ? 0 : clampedInt(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

} // namespace cc
