// Base64 decoding (the standard alphabet, RFC 4648). Real: blanks and line
// breaks between groups are skipped; padding is optional at the end; any
// other character, or a lone sixth bit group, refuses the whole text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cc {

// Decodes text into out (replaced); false and out empty when the text is not
// base64. maxBytes caps the decoded size: a longer result is refused too.
bool base64Decode(const char* text, size_t length, std::vector<unsigned char>* out, size_t maxBytes);

} // namespace cc
