/*
 * Percent-encodes text one byte at a time; both public functions share a single loop and differ
 * only in whether '/' passes through.
 */
#include "network/PathEncoding.h"

namespace cc::network {

namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string encode(const std::string& text, bool keepSlash)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    // Unsigned, so that the shift below yields 0 to 15 for bytes from 0x80 up: 0xC3 gives "%C3",
    // where a negative char would index before kHex.
    for (unsigned char c : text) {
        if ((keepSlash && c == '/') || unreserved(c)) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

} // namespace

std::string encodePath(const std::string& name) { return encode(name, true); }

std::string encodeComponent(const std::string& text) { return encode(text, false); }

} // namespace cc::network
