// Helpers of the scripting tests: a temporary script folder on the search
// path, and encryption of fixtures with the loader's own settings.
#pragma once

#include "temp_folder.h"

#include <string>

// A temporary folder that is the only search path while it lives.
class TempScriptDir : public TempFolder {
public:
    TempScriptDir();
    ~TempScriptDir(); // search paths restored
    // Writes bytes to path()/name, creating folders, and drops the file
    // utilities' cached lookups.
    void write(const std::string& name, const std::string& bytes) const;
};

// The built-in sign followed by the XXTEA ciphertext of plain.
std::string encryptScript(const std::string& plain);
// The test sign, a zero, one free byte and the ciphertext under the test key.
std::string encryptWithTestSign(const std::string& plain);
