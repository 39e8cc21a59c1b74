/*
 * Narrows Lua's doubles to the engine's number types, testing the range before each cast. The
 * wrapping and byte rules build on the two integer conversions and so inherit their fallbacks.
 */
#include "LuaNumberRules.h"

#include <cfloat>
#include <cmath>
#include <limits>

float lua_number_to_float(double value)
{
    // NaN fails each comparison below and would otherwise end up as infinity.
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    double magnitude = std::fabs(value);
    if (magnitude <= FLT_MAX)
        return static_cast<float>(value);
    // Half a unit in the last place above FLT_MAX still rounds down to it.
    const double roundsToInfinity = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    float result = magnitude < roundsToInfinity ? FLT_MAX : std::numeric_limits<float>::infinity();
    return value < 0 ? -result : result;
}

int32_t lua_number_to_int(double value)
{
    double truncated = std::trunc(value);
    // The truncated value is tested, so 2147483647.9 still fits. NaN fails both comparisons and
    // takes the fallback.
    if (truncated >= -2147483648.0 && truncated <= 2147483647.0)
        return static_cast<int32_t>(truncated);
    return std::numeric_limits<int32_t>::min();
}

int64_t lua_number_to_int64(double value)
{
    // 2^63 is exact as a double; every double below it fits.
    const double limit = std::ldexp(1.0, 63);
    double truncated = std::trunc(value);
    if (truncated >= -limit && truncated < limit)
        return static_cast<int64_t>(truncated);
    return std::numeric_limits<int64_t>::min();
}

uint32_t lua_number_wrap32(double value)
{
    // The fallback INT64_MIN has zero low bits, so NaN gives 0, while -1 gives 4294967295.
    return static_cast<uint32_t>(static_cast<uint64_t>(lua_number_to_int64(value)));
}

uint16_t lua_number_wrap16(double value)
{
    return static_cast<uint16_t>(static_cast<uint64_t>(lua_number_to_int64(value)));
}

uint8_t lua_number_to_byte(double value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(lua_number_to_int(value)));
}
