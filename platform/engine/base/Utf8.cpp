#include "base/Utf8.h"

namespace cc {
namespace utf8 {

Step next(const char* text, size_t length, size_t& at, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        codePoint = lead;
        ++at;
        return Step::Character;
    }
    size_t size;
    char32_t value;
    char32_t least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4, value = lead & 0x07, least = 0x10000;
    } else {
        ++at;
        return Step::Malformed;
    }
    for (size_t k = 1; k < size; ++k) {
        if (at + k >= length) {
            ++at;
            return Step::CutShort;
        }
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if ((byte & 0xC0) != 0x80) {
            ++at;
            return Step::Malformed;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return Step::Malformed;
    }
    codePoint = value;
    at += size;
    return Step::Character;
}

size_t characterCount(const std::string& text)
{
    size_t count = 0;
    char32_t ignored;
    for (size_t at = 0; at < text.size(); ++count)
        next(text.data(), text.size(), at, ignored);
    return count;
}

} // namespace utf8
} // namespace cc
