// XXTEA: the published vector, byte framing and the length-word bounds.
#include "xxtea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks the XXTEA word functions on blocks of two or three words, and the byte functions on
// buffers whose length, length word or key varies. Buffers the byte functions return are held in
// Bytes, which releases them with free at the end of the scope. The byte tests pass the cipher
// length from encryption on to decryption and compare text and length. The length-word test
// encrypts its own words instead, so it can plant lengths that real text of that size would not
// have.
struct Freed {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<unsigned char, Freed>;

// The last two bytes are not zero, so the first 13 bytes padded with zeros still differ from this
// key; the short-key test depends on that.
const unsigned char kKey[16] = {'k', 'e', 'y', '-', 'f', 'o', 'r', '-', 't', 'e', 's', 't', 's', 0, 1, 2};

} // namespace

TEST(Xxtea, ZeroKeyAndZeroBlockGiveThePublishedCiphertext)
{
    uint32_t words[2] = {0, 0};
    const uint32_t key[4] = {0, 0, 0, 0};
    xxtea_encrypt_words(words, 2, key);
    EXPECT_EQ(words[0], 0x053704abu);
    EXPECT_EQ(words[1], 0x575d8c80u);
    // Both word functions work in place, so this starts from the ciphertext just checked.
    xxtea_decrypt_words(words, 2, key);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
}

TEST(Xxtea, BytesRoundTripForEveryTailLength)
{
    // At least one byte: the framing needs two words.
    const std::string text = "local x = 1 -- twelve+";
    for (size_t length = 1; length <= text.size(); ++length) {
        size_t cipherLength = 0, plainLength = 0;
        Bytes cipher(xxtea_encrypt_bytes(reinterpret_cast<const unsigned char*>(text.data()), length, kKey,
                                         &cipherLength));
        // Text is rounded up to whole words and one length word is added: 1 byte gives (1 + 1) * 4
        // = 8, 5 bytes give (2 + 1) * 4 = 12.
        EXPECT_EQ(cipherLength, ((length + 3) / 4 + 1) * 4) << length;
        Bytes plain(xxtea_decrypt_bytes(cipher.get(), cipherLength, kKey, &plainLength));
        ASSERT_TRUE(plain) << length;
        EXPECT_EQ(plainLength, length);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.get()), plainLength), text.substr(0, length));
        EXPECT_EQ(plain.get()[plainLength], 0) << "terminating zero after " << length;
    }
}

TEST(Xxtea, ImplausibleLengthWordGivesNoBuffer)
{
    // A length word outside 4n-7..4n-4 for n words, written before encryption.
    const uint32_t key[4] = {1, 2, 3, 4};
    // The word function takes the key as words and the byte function as bytes. Both must mean the
    // same key, or a refusal would say nothing about the length word.
    unsigned char rawKey[16];
    std::memcpy(rawKey, key, 16); // little-endian host
    struct Case {
        size_t n;
        uint32_t lengthWord;
        bool accepted;
    } cases[] = {
        {3, 5, true}, {3, 8, true}, {3, 4, false}, {3, 9, false}, {2, 1, true}, {2, 0, false}, {2, 0xffffffffu, false},
    };
    for (const Case& c : cases) {
        uint32_t words[3] = {0x11111111, 0x22222222, 0x33333333};
        // The length word is the last one. For n = 3 the bounds are 5 and 8, so 4 and 9 are the
        // nearest refused values.
        words[c.n - 1] = c.lengthWord;
        xxtea_encrypt_words(words, c.n, key);
        size_t length = 99;
        Bytes plain(xxtea_decrypt_bytes(reinterpret_cast<unsigned char*>(words), c.n * 4, rawKey, &length));
        EXPECT_EQ(bool(plain), c.accepted) << "n=" << c.n << " m=" << c.lengthWord;
        // The start value 99 shows that a refusal sets the length to 0.
        EXPECT_EQ(length, c.accepted ? c.lengthWord : 0u);
    }
}

TEST(Xxtea, OneWordNeverDecrypts)
{
    // With n = 1 the words stay as they are; every length word is refused.
    for (uint32_t m : {0u, 1u, 3u, 4u, 0xfffffffdu}) {
        // For n = 1 the range 4n-7..4n-4 is -3..0, and 0xfffffffd is -3 in 32 bits, so wrapped
        // arithmetic alone would accept it.
        size_t length = 0;
        Bytes plain(xxtea_decrypt_bytes(reinterpret_cast<const unsigned char*>(&m), 4, kKey, &length));
        EXPECT_FALSE(plain) << m;
    }
}

TEST(Xxtea, ShortKeysArePaddedAndLongKeysCut)
{
    const std::string text = "return 1";
    size_t cipherLength = 0, length = 0;
    Bytes cipher(xxtea_encrypt_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), kKey,
                                     &cipherLength));
    // kKey is 13 bytes then 0, 1, 2: the first 13 alone are not the key.
    Bytes wrong(xxtea_decrypt_with_key(cipher.get(), cipherLength, kKey, 13, &length, false));
    // A wrong key may give no buffer or, if the length word happens to fit, a buffer of other
    // bytes; both count as not decrypted.
    const bool wrongDecrypts = wrong && std::string(reinterpret_cast<char*>(wrong.get()), length) == text;
    EXPECT_FALSE(wrongDecrypts);
    Bytes right(xxtea_decrypt_with_key(cipher.get(), cipherLength, kKey, 16, &length, false));
    ASSERT_TRUE(right);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(right.get()), length), text);
    unsigned char longKey[20];
    std::memcpy(longKey, kKey, 16);
    // Nonzero extra bytes would change the result if they took part in the key.
    std::memset(longKey + 16, 0x7f, 4);
    Bytes cut(xxtea_decrypt_with_key(cipher.get(), cipherLength, longKey, 20, &length, false));
    ASSERT_TRUE(cut);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cut.get()), length), text);
}
