// Script file rules: suffixes and the decryption of signed buffers.
#include "ScriptLoader.h"

#include "ScriptSettings.h"
#include "xxtea.h"

#include <cstring>

const char* const kLuaSuffix = ".lua";
const char* const kCompiledSuffix = ".luac";

namespace {

bool endsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// strncmp over the first n bytes: stops early where both hold a zero byte.
bool signMatches(const unsigned char* bytes, const std::string& sign, size_t n)
{
    return std::strncmp(reinterpret_cast<const char*>(bytes), sign.c_str(), n) == 0;
}

} // namespace

std::string strip_script_suffix(const std::string& name)
{
    const size_t at = name.rfind(kCompiledSuffix);
    if (at != std::string::npos)
        return name.substr(0, at);
    if (endsWith(name, kLuaSuffix))
        return name.substr(0, name.size() - std::strlen(kLuaSuffix));
    return name;
}

const unsigned char* decrypt_if_signed(const unsigned char* bytes, size_t length, size_t* outLength,
                                       bool* allocated)
{
    const ScriptSettings& settings = ScriptSettings::current();
    // The sign may hold no zero byte before its end: compare the full
    // 6 bytes of the setting, bounded by the buffer.
    if (length > 6 && signMatches(bytes, settings.sign, 6)) {
        *allocated = true;
        return xxtea_decrypt_with_key(bytes + 6, length - 6,
                                      reinterpret_cast<const unsigned char*>(settings.key.data()), 15, outLength,
                                      false);
    }
    if (settings.testSignEnabled() && length > 7 && signMatches(bytes, settings.testSign, 6)) {
        *allocated = true;
        return xxtea_decrypt_with_key(bytes + 7, length - 7,
                                      reinterpret_cast<const unsigned char*>(settings.testKey.data()), 15,
                                      outLength, false);
    }
    *outLength = length;
    return bytes;
}
