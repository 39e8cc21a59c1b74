// Script file rules shared by runScriptFile and require: suffixes and the
// sign test of encrypted buffers.
#pragma once

#include <cstddef>
#include <string>

extern const char* const kLuaSuffix;        // ".lua"
extern const char* const kCompiledSuffix;   // ".luac"

// Cuts the name before the last ".luac", else a final ".lua".
std::string strip_script_suffix(const std::string& name);

// Returns the decrypted copy (malloc'd, *allocated = true) of a buffer that
// begins with the sign or the test sign, or the input itself. A signed
// buffer that does not decrypt gives null with *outLength = 0.
const unsigned char* decrypt_if_signed(const unsigned char* bytes, size_t length, size_t* outLength,
                                       bool* allocated);

