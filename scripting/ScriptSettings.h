// Cipher settings of the script loader and of the start-up's cipher switch.
// Each value has a build-time default (CMake cache variable of the same
// name) that an environment variable of the same name overrides at run time:
//   DORVANE_SCRIPT_SIGN       6-byte sign of encrypted scripts
//   DORVANE_SCRIPT_KEY        15-byte key of signed scripts
//   DORVANE_SCRIPT_SPARE_KEY  second 15-byte built-in key (no loader uses it)
//   DORVANE_SCRIPT_TEST_SIGN  5-letter test sign
//   DORVANE_SCRIPT_TEST_KEY   tail of the test key; empty turns the test sign off
//   DORVANE_START_CIPHER_KEY  key the start-up hands to setScriptCipherKey
//   DORVANE_START_CIPHER_SIGN sign the start-up hands to setScriptCipherKey
#pragma once

#include <string>

struct ScriptSettings {
    std::string sign;      // exactly 6 bytes
    std::string key;       // exactly 15 bytes
    std::string spareKey;  // exactly 15 bytes
    std::string testSign;  // 5 letters
    std::string testKey;   // 15 bytes: test sign, zero, tail; empty when off
    std::string startKey;
    std::string startSign;

    bool testSignEnabled() const { return !testKey.empty(); }

    // The settings in force, read from the environment on first use.
    static const ScriptSettings& current();
    // Reads the environment again (tests change it).
    static void reload();
};
