// XXTEA (corrected Block TEA) over 32-bit little-endian words, and the byte
// forms the script loader uses. Byte results are malloc'd; the caller frees.
#pragma once

#include <cstddef>
#include <cstdint>

// In-place block cipher on n words with a 4-word key; n < 2 leaves the words.
void xxtea_encrypt_words(uint32_t* words, size_t n, const uint32_t key[4]);
void xxtea_decrypt_words(uint32_t* words, size_t n, const uint32_t key[4]);

// Encrypts length bytes with a 16-byte key; the byte length travels as an
// extra last word. Returns 4 * (n + 1) bytes, n = ceil(length / 4).
unsigned char* xxtea_encrypt_bytes(const unsigned char* data, size_t length, const unsigned char key[16],
                                   size_t* outLength);

// Decrypts; the last word must hold a plaintext length m with
// 4n - 7 <= m <= 4n - 4, else null (out length 0). The result holds m bytes
// and a terminating zero.
unsigned char* xxtea_decrypt_bytes(const unsigned char* data, size_t length, const unsigned char key[16],
                                   size_t* outLength);

// Builds the 16-byte key from keyLength bytes (zero-padded below 16, the
// first 16 bytes above 15) and decrypts. With useBuiltInKey the first
// built-in key of the settings replaces the given one.
unsigned char* xxtea_decrypt_with_key(const unsigned char* data, size_t length, const unsigned char* key,
                                      size_t keyLength, size_t* outLength, bool useBuiltInKey);
