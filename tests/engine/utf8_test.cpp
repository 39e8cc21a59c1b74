// The one UTF-8 walker: well-formed characters of every length and the
// malformed forms, each read the same way by every user of the walker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf8.h"

namespace {

using cc::utf8::Step;

// Both markers are negative, so neither can be confused with a decoded code point, not even 0.
constexpr long kMalformed = -1;
constexpr long kCutShort = -2;

// Every step of a walk over text: the code point, or kMalformed / kCutShort.
std::vector<long> walk(const std::string& text)
{
    std::vector<long> steps;
    // The loop has no increment of its own: next() moves `at` forward, and a call that left it in
    // place would repeat forever.
    for (size_t at = 0; at < text.size();) {
        const size_t before = at;
        char32_t cp = 0;
        const Step step = cc::utf8::next(text.data(), text.size(), at, cp);
        steps.push_back(step == Step::Character ? long(cp) : step == Step::Malformed ? kMalformed : kCutShort);
        if (step != Step::Character) {
            EXPECT_EQ(at - before, 1u) << "a bad byte moves the walk one byte";
        }
    }
    return steps;
}

TEST(Utf8, WalksCharactersAndStepsOverEachMalformedByte)
{
    // As an example of the marks below, "a\xF0\x9F\x98" gives 'a', then C because the text ends
    // before the fourth byte of the character. The walk moves one byte only, so 9F and 98 are then
    // met as continuations without a lead and give M twice.
    const long M = kMalformed;
    const long C = kCutShort;
    const struct {
        const char* name;
        std::string text;
        std::vector<long> steps;
    } cases[] = {
        {"empty", "", {}},
        {"one to four bytes", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", {'a', 0xE9, 0x4E2D, 0x1F600}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"zero byte", std::string("a\0b", 3), {'a', 0, 'b'}},
        {"stray continuation", "\x80" "a", {M, 'a'}},
        {"lead then no continuation", "\xC3" "a", {M, 'a'}},
        {"overlong two bytes", "\xC0\xAF", {M, M}},
        {"overlong two bytes, C1", "\xC1\xBF", {M, M}},
        {"overlong three bytes", "\xE0\x80\xAF", {M, M, M}},
        {"overlong four bytes", "\xF0\x80\x80\xAF", {M, M, M, M}},
        {"surrogate", "\xED\xA0\x80", {M, M, M}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {M, M, M, M}},
        {"lead F5", "\xF5\x80\x80\x80", {M, M, M, M}},
        {"byte FF", "\xFF", {M}},
        {"cut short at the end", "a\xF0\x9F\x98", {'a', C, M, M}},
        {"cut short two bytes", "\xE4\xB8", {C, M}},
    };
    // characterCount() has to agree with the walk on bad input too: each bad byte counts as one,
    // so E0 80 AF counts as 3.
    for (const auto& c : cases) {
        EXPECT_EQ(walk(c.text), c.steps) << c.name;
        EXPECT_EQ(cc::utf8::characterCount(c.text), c.steps.size()) << c.name;
    }
}

} // namespace
