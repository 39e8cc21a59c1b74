// Finding and decrypting scripts, and the require searcher.
#include "ScriptLoader.h"

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptSettings.h"
#include "base/Data.h"
#include "platform/FileUtils.h"
#include "xxtea.h"

#include <lua.hpp>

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

int lua_module_loader(lua_State* L)
{
    std::string name = strip_script_suffix(luaL_checkstring(L, 1));
    for (char& c : name)
        if (c == '.')
            c = '/';

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string path = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    cc::FileUtils* files = cc::FileUtils::getInstance();
    std::string found;
    size_t begin = 0;
    while (begin < path.size() && found.empty()) {
        size_t end = path.find(';', begin);
        if (end == std::string::npos)
            end = path.size();
        std::string entry = path.substr(begin, end - begin);
        begin = end + 1;
        if (entry.compare(0, 2, "./") == 0)
            entry.erase(0, 2);
        const std::string prefix = entry.substr(0, entry.find("?.lua"));
        for (const char* suffix : {kCompiledSuffix, kLuaSuffix}) {
            const std::string candidate = prefix + name + suffix;
            if (files->isFileExist(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    if (found.empty())
        return 0;

    const cc::Data data = files->getDataFromFile(found);
    if (data.isNull() || data.getSize() == 0)
        return 0;
    LuaEngine::getInstance()->getLuaStack()->loadScriptBuffer(
        L, reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()), found.c_str());
    return 1;
}
