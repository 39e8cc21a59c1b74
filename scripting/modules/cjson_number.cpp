// Number conversion of cjson: std::to_chars and std::from_chars (both
// locale-independent and exact), with the C locale's strtod for the forms
// from_chars does not take.
#include "cjson_number.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace cjson {

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::size_t formatNumber(char* out, double v, int precision)
{
    // An integer with at most `precision` digits prints as its digits under %g.
    if (v == std::trunc(v) && std::fabs(v) < kPowersOfTen[precision] && !(v == 0 && std::signbit(v))) {
        auto r = std::to_chars(out, out + kNumberTextSize, static_cast<std::int64_t>(v));
        return static_cast<std::size_t>(r.ptr - out);
    }
    auto r = std::to_chars(out, out + kNumberTextSize, v, std::chars_format::general, precision);
    return static_cast<std::size_t>(r.ptr - out);
}

double parseNumber(const char* text, const char* limit, const char** end)
{
    // Plain decimal forms go through from_chars; anything else, and results
    // out of range (which strtod turns into infinity or zero), through strtod.
    const char* digits = text + (*text == '-');
    if (isDigit(*digits) && !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
        double value;
        auto r = std::from_chars(text, limit, value);
        if (r.ec == std::errc()) {
            *end = r.ptr;
            return value;
        }
    }
    char* stop;
    double value = strtod_l(text, &stop, cLocale());
    *end = stop;
    return value;
}

} // namespace cjson
