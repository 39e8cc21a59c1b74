// The rules that turn a Lua number (a double) into the engine's number types.
// Every out-of-range value, infinity and NaN has a defined result: no rule
// relies on a plain cast of a double that the target type cannot hold.
#pragma once

#include <cstdint>

// Nearest single-precision float; beyond the float range the IEEE overflow
// result (the largest float or an infinity), NaN stays NaN.
float lua_number_to_float(double value);

// Truncated toward zero when that fits in 32 bits; anything else gives INT32_MIN.
int32_t lua_number_to_int(double value);

// Truncated toward zero when that fits in 64 bits; anything else gives INT64_MIN.
// Lua's own integer conversion gives the same on this platform.
int64_t lua_number_to_int64(double value);

// The 64-bit truncation above, keeping its low 32 or 16 bits.
uint32_t lua_number_wrap32(double value);
uint16_t lua_number_wrap16(double value);

// The 32-bit truncation above, keeping its low 8 bits: 300 gives 44, -1 gives 255.
uint8_t lua_number_to_byte(double value);
