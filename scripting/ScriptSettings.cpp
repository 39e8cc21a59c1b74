// Build-time defaults of the cipher settings and their run-time overrides.
#include "ScriptSettings.h"

#include <cstdlib>

#ifndef DORVANE_SCRIPT_SIGN
#define DORVANE_SCRIPT_SIGN "dvsig1"
#endif
#ifndef DORVANE_SCRIPT_KEY
#define DORVANE_SCRIPT_KEY "dorvane-luakey1"
#endif
#ifndef DORVANE_SCRIPT_SPARE_KEY
#define DORVANE_SCRIPT_SPARE_KEY "dorvane-luakey2"
#endif
#ifndef DORVANE_SCRIPT_TEST_SIGN
#define DORVANE_SCRIPT_TEST_SIGN "DVTST"
#endif
#ifndef DORVANE_SCRIPT_TEST_KEY
#define DORVANE_SCRIPT_TEST_KEY ""
#endif
#ifndef DORVANE_START_CIPHER_KEY
#define DORVANE_START_CIPHER_KEY "Mf8QzuTe"
#endif
#ifndef DORVANE_START_CIPHER_SIGN
#define DORVANE_START_CIPHER_SIGN "tulmar"
#endif

namespace {

std::string setting(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // Only an unset variable falls back, since getenv gives null for it alone. One that is set but
    // empty overrides the default with "".
    return value ? value : fallback;
}

// Cut or zero-pad to the fixed width the cipher expects.
std::string fixed(std::string text, size_t width)
{
    text.resize(width, '\0');
    return text;
}

ScriptSettings read()
{
    ScriptSettings s;
    s.sign = fixed(setting("DORVANE_SCRIPT_SIGN", DORVANE_SCRIPT_SIGN), 6);
    s.key = fixed(setting("DORVANE_SCRIPT_KEY", DORVANE_SCRIPT_KEY), 15);
    s.spareKey = fixed(setting("DORVANE_SCRIPT_SPARE_KEY", DORVANE_SCRIPT_SPARE_KEY), 15);
    s.testSign = fixed(setting("DORVANE_SCRIPT_TEST_SIGN", DORVANE_SCRIPT_TEST_SIGN), 5);
    const std::string tail = setting("DORVANE_SCRIPT_TEST_KEY", DORVANE_SCRIPT_TEST_KEY);
    // The parts add up to the 15 bytes: 5 of the test sign, 1 zero byte and 9 of the tail. A
    // longer tail is cut and a shorter one padded with zeros. An empty tail leaves testKey empty,
    // which is what testSignEnabled() checks.
    if (!tail.empty())
        s.testKey = fixed(s.testSign + std::string(1, '\0') + tail, 15);
    // The start values keep the length they were given, as they are not cut or padded.
    s.startKey = setting("DORVANE_START_CIPHER_KEY", DORVANE_START_CIPHER_KEY);
    s.startSign = setting("DORVANE_START_CIPHER_SIGN", DORVANE_START_CIPHER_SIGN);
    return s;
}

ScriptSettings& instance()
{
    static ScriptSettings settings = read();
    return settings;
}

} // namespace

const ScriptSettings& ScriptSettings::current() { return instance(); }

// Assigns into the same object, so references from current() stay valid and show the new values.
void ScriptSettings::reload() { instance() = read(); }
