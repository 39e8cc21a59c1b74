// XXTEA as published (Wheeler and Needham's corrected Block TEA) and the
// byte framing of encrypted scripts.
#include "xxtea.h"

#include "ScriptSettings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Added to sum once a round when encrypting and taken off once a round when decrypting, so both
// directions must use the same value.
constexpr uint32_t kDelta = 0x9e3779b9;

// The value added to, or subtracted from, one word. y is the word after it and z the word before
// it, both cyclic. Since p & 3 and e are both below 4, their XOR is a valid key index: p = 5 with
// e = 2 picks k[3].
inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const uint32_t* k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Rounds the byte count up to whole words and adds `extra` zero words: 5 bytes with extra 1 give 3
// words. The zero fill matters, because bytes are ORed in and the unused tail must be defined.
std::vector<uint32_t> toWords(const unsigned char* data, size_t length, size_t extra)
{
    std::vector<uint32_t> words((length + 3) / 4 + extra, 0);
    for (size_t i = 0; i < length; ++i)
        words[i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    return words;
}

void keyWords(const unsigned char key[16], uint32_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint32_t(key[4 * i]) | uint32_t(key[4 * i + 1]) << 8 | uint32_t(key[4 * i + 2]) << 16 |
                 uint32_t(key[4 * i + 3]) << 24;
}

// Allocates one byte more than asked for the terminating zero, which byteCount leaves out;
// byteCount may end inside a word.
unsigned char* toBytes(const uint32_t* words, size_t byteCount)
{
    auto* out = static_cast<unsigned char*>(std::malloc(byteCount + 1));
    for (size_t i = 0; i < byteCount; ++i)
        out[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    out[byteCount] = 0;
    return out;
}

} // namespace

void xxtea_encrypt_words(uint32_t* v, size_t n, const uint32_t k[4])
{
    if (n < 2)
        return;
    // The words form a ring, so the predecessor of word 0 is the last word.
    uint32_t z = v[n - 1], y, sum = 0;
    // Short inputs get more rounds: n = 2 gives 6 + 26 = 32, while from n = 53 on the division is
    // 0 and 6 remain.
    for (size_t rounds = 6 + 52 / n; rounds > 0; --rounds) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        // Declared outside the loop because the last word's step still needs it, with the value n
        // - 1.
        size_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
}

void xxtea_decrypt_words(uint32_t* v, size_t n, const uint32_t k[4])
{
    if (n < 2)
        return;
    size_t rounds = 6 + 52 / n;
    // Starts at the sum encryption ended with. Cutting the product to 32 bits gives the same value
    // as the wrapped additions there.
    uint32_t y = v[0], z, sum = uint32_t(rounds * kDelta);
    for (; rounds > 0; --rounds) {
        uint32_t e = (sum >> 2) & 3;
        size_t p;
        // Runs backwards, because encryption mixed each word with an updated predecessor and a
        // successor not yet updated. Going down, v[p - 1] is still encrypted and v[p + 1] is
        // already restored.
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

unsigned char* xxtea_encrypt_bytes(const unsigned char* data, size_t length, const unsigned char key[16],
                                   size_t* outLength)
{
    // The extra word carries the length, so even one data byte makes two words and the cipher
    // runs. Empty input gives a single word, which stays as it is.
    std::vector<uint32_t> words = toWords(data, length, 1);
    words.back() = static_cast<uint32_t>(length);
    uint32_t k[4];
    keyWords(key, k);
    xxtea_encrypt_words(words.data(), words.size(), k);
    *outLength = words.size() * 4;
    return toBytes(words.data(), words.size() * 4);
}

unsigned char* xxtea_decrypt_bytes(const unsigned char* data, size_t length, const unsigned char key[16],
                                   size_t* outLength)
{
    *outLength = 0;
    // With no words, n - 1 below would wrap around and index outside the vector.
    if (length == 0)
        return nullptr;
    std::vector<uint32_t> words = toWords(data, length, 0);
    uint32_t k[4];
    keyWords(key, k);
    const size_t n = words.size();
    xxtea_decrypt_words(words.data(), n, k);
    // Both bounds as unsigned 32-bit numbers: with n = 1 the lower bound
    // wraps and nothing is accepted.
    const uint32_t m = words[n - 1];
    // For n = 3 the range is 5 to 8, the byte counts that fill two data words before the length
    // word.
    const uint32_t low = uint32_t(4 * n) - 7u, high = uint32_t(4 * n) - 4u;
    if (m < low || m > high)
        return nullptr;
    *outLength = m;
    return toBytes(words.data(), m);
}

unsigned char* xxtea_decrypt_with_key(const unsigned char* data, size_t length, const unsigned char* key,
                                      size_t keyLength, size_t* outLength, bool useBuiltInKey)
{
    *outLength = 0;
    if (useBuiltInKey) {
        const std::string& builtIn = ScriptSettings::current().key;
        // Points into the string's own storage, which has to stay unchanged until the copy below.
        key = reinterpret_cast<const unsigned char*>(builtIn.data());
        keyLength = builtIn.size();
    }
    unsigned char full[16] = {};
    std::memcpy(full, key, keyLength > 15 ? 16 : keyLength);
    return xxtea_decrypt_bytes(data, length, full, outLength);
}
