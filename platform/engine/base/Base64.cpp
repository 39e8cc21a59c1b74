/*
 * Decodes Base64 in one pass: a table maps each byte to its six-bit value, to a skip mark or to a
 * refusal, and four values at a time are packed into three bytes. Every refusal empties the output
 * before returning false, so a caller never sees a partial result.
 */
#include "base/Base64.h"

#include <array>

namespace cc {

namespace {

// Both marks lie above 63, the largest six-bit value, so they cannot be mistaken for data.
constexpr unsigned char kSkip = 0xFE;
constexpr unsigned char kBad = 0xFF;

std::array<unsigned char, 256> makeTable()
{
    std::array<unsigned char, 256> table{};
    table.fill(kBad);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    for (char blank : {' ', '\t', '\r', '\n'})
        table[static_cast<unsigned char>(blank)] = kSkip;
    return table;
}

} // namespace

bool base64Decode(const char* text, size_t length, std::vector<unsigned char>* out, size_t maxBytes)
{
    static const std::array<unsigned char, 256> table = makeTable();
    out->clear();
    // The estimate counts padding and blanks too, so it may exceed the real size; the checks
    // further down enforce the cap.
    if (length / 4 * 3 <= maxBytes + 3)
        out->reserve(length / 4 * 3);
    unsigned int bits = 0;
    int count = 0;
    size_t padding = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            ++padding;
            continue;
        }
        const unsigned char value = table[c];
        if (value == kSkip)
            continue;
        if (value == kBad || padding) { // nothing may follow the padding but blanks
            out->clear();
            return false;
        }
        // For "TWFu" the values 19, 22, 5 and 46 make 0x4D616E, written as the bytes of "Man".
        bits = (bits << 6) | value;
        if (++count == 4) {
            if (out->size() + 3 > maxBytes) {
                out->clear();
                return false;
            }
            out->push_back(static_cast<unsigned char>(bits >> 16));
            out->push_back(static_cast<unsigned char>(bits >> 8));
            out->push_back(static_cast<unsigned char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover symbol carries six bits, too few for a byte.
    if (count == 1 || padding > 2) {
        out->clear();
        return false;
    }
    const size_t tail = count == 3 ? 2 : count == 2 ? 1 : 0;
    if (out->size() + tail > maxBytes) {
        out->clear();
        return false;
    }
    // Three symbols hold 18 bits and the low two are dropped; two hold 12 and the low four are
    // dropped. "TWE=" gives "Ma" and "TQ==" gives "M".
    if (count == 3) {
        out->push_back(static_cast<unsigned char>(bits >> 10));
        out->push_back(static_cast<unsigned char>(bits >> 2));
    } else if (count == 2) {
        out->push_back(static_cast<unsigned char>(bits >> 4));
    }
    return true;
}

} // namespace cc
