// Locale-independent conversion of numbers to and from JSON text for cjson.
#pragma once

#include <cstddef>

namespace cjson {

// Longest text formatNumber writes.
constexpr std::size_t kNumberTextSize = 32;

// Writes v like C's "%.<precision>g" with "." as decimal point (precision 1
// to 14; v finite). Returns the length written to out (kNumberTextSize bytes).
std::size_t formatNumber(char* out, double v, int precision);

// Parses a number at text like C's strtod in the "C" locale, including the
// forms strtod takes beyond JSON (hex, "inf", "nan", a leading "+"); end gets
// the first byte not used, text itself when nothing was. `limit` is the end
// of the text; the text is zero-terminated at limit.
double parseNumber(const char* text, const char* limit, const char** end);

} // namespace cjson
