// Fixture helpers of the scripting tests.
#include "script_fixtures.h"

#include "ScriptSettings.h"
#include "platform/FileUtils.h"
#include "xxtea.h"

#include <cstdlib>

// Puts a temporary folder on the engine's search path and builds encrypted scripts to place in it.
// Writing a file and destroying the folder both purge the cached lookups, so a path resolved
// earlier is not reused.
TempScriptDir::TempScriptDir() { cc::FileUtils::getInstance()->setSearchPaths({path() + "/"}); }

TempScriptDir::~TempScriptDir()
{
    cc::FileUtils::getInstance()->setSearchPaths({});
    cc::FileUtils::getInstance()->purgeCachedEntries();
}

void TempScriptDir::write(const std::string& name, const std::string& bytes) const
{
    TempFolder::write(name, bytes);
    cc::FileUtils::getInstance()->purgeCachedEntries();
}

namespace {

std::string encryptWith(const std::string& plain, const std::string& key15)
{
    unsigned char key[16] = {};
    // At most 15 characters are copied into the zeroed 16 bytes, so the last key byte stays zero
    // and a shorter key is padded with zeros.
    key15.copy(reinterpret_cast<char*>(key), 15);
    size_t length = 0;
    unsigned char* cipher =
        xxtea_encrypt_bytes(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), key, &length);
    std::string out(reinterpret_cast<char*>(cipher), length);
    // The string holds its own copy by now.
    std::free(cipher);
    return out;
}

} // namespace

std::string encryptScript(const std::string& plain)
{
    const ScriptSettings& s = ScriptSettings::current();
    return s.sign + encryptWith(plain, s.key);
}

std::string encryptWithTestSign(const std::string& plain)
{
    const ScriptSettings& s = ScriptSettings::current();
    return s.testSign + std::string(1, '\0') + "#" + encryptWith(plain, s.testKey);
}
