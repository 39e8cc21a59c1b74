// Helpers of the scripting tests: a temporary script folder on the search
// path, and encryption of fixtures with the loader's own settings.
#pragma once

#include <string>

class TempScriptDir {
public:
    TempScriptDir();  // created and put first on the search path
    ~TempScriptDir(); // removed, search paths restored
    TempScriptDir(const TempScriptDir&) = delete;
    TempScriptDir& operator=(const TempScriptDir&) = delete;

    const std::string& path() const { return _path; }
    // Writes bytes to path()/name, creating folders.
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::string _path;
};

// The built-in sign followed by the XXTEA ciphertext of plain.
std::string encryptScript(const std::string& plain);
// The test sign, a zero, one free byte and the ciphertext under the test key.
std::string encryptWithTestSign(const std::string& plain);
