// The one UTF-8 walker of the program. A character is read whole or not at
// all: a stray continuation byte, a lead byte that starts no character
// (0xC0, 0xC1, 0xF5 and up), a lead byte followed by too few continuation
// bytes, an overlong form, a surrogate or a value beyond U+10FFFF is
// malformed, and the walk moves one byte on.
#pragma once

#include <cstddef>
#include <string>

namespace cc {
namespace utf8 {

// What stands in for a malformed byte.
constexpr char32_t kReplacement = 0xFFFD;

enum class Step {
    Character, // codePoint holds it; at moved past it
    Malformed, // at moved one byte on
    CutShort,  // a character begun but the text ends inside it; at moved one byte on
};

// Reads the character at text[at] (at < length).
Step next(const char* text, size_t length, size_t& at, char32_t& codePoint);

// The number of characters of text, each malformed byte counting as one.
size_t characterCount(const std::string& text);

} // namespace utf8
} // namespace cc
