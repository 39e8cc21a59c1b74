// User interface languages taken from the POSIX locale variables.
#include "win_locale.h"

#include "win_text.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// "zh_CN.UTF-8@euro" -> "zh-CN"; empty for "C" and "POSIX".
std::string languageName(std::string locale)
{
    // The cut comes before the comparison, so "C.UTF-8" counts as "C" too. Without a dot or at
    // sign the whole text is kept.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX")
        return {};
    for (auto& c : locale)
        if (c == '_')
            c = '-';
    return locale;
}

// An unset variable and an empty one look the same to callers.
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

namespace win32 {

std::vector<std::string> preferredUILanguages()
{
    std::vector<std::string> names;
    std::istringstream list(variable("LANGUAGE"));
    for (std::string entry; std::getline(list, entry, ':');) {
        std::string name = languageName(entry);
        if (!name.empty())
            names.push_back(name);
    }
    if (names.empty()) {
        // The first variable with a value decides, even when it names no language: LC_ALL=C with
        // LANG=de_DE stops at LC_ALL and leaves the list empty.
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            std::string value = variable(var);
            if (value.empty())
                continue;
            std::string name = languageName(value);
            if (!name.empty())
                names.push_back(name);
            break;
        }
    }
    // The list is never returned empty, which GetUserDefaultUILanguage relies on when it takes the
    // front element.
    if (names.empty())
        names.push_back("en-US");
    return names;
}

} // namespace win32

BOOL GetUserPreferredUILanguages(DWORD flags, PULONG numLanguages, PZZWSTR languagesBuffer,
                                 PULONG languagesBufferSize)
{
    // A null buffer asks for the size, whatever size is passed in; a real buffer of size zero is
    // refused.
    if (flags != MUI_LANGUAGE_NAME || numLanguages == nullptr || languagesBufferSize == nullptr ||
        (languagesBuffer != nullptr && *languagesBufferSize == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Zero-ended names followed by one more zero.
    std::wstring multi;
    auto names = win32::preferredUILanguages();
    for (const auto& name : names)
        multi += win32::toWide(name) + L'\0';
    // Sizes count units, both kinds of zero included: "en-US" alone needs 5 + 1 + 1 = 7.
    multi += L'\0';
    auto needed = static_cast<ULONG>(multi.size());
    if (languagesBuffer == nullptr) {
        *numLanguages = static_cast<ULONG>(names.size());
        *languagesBufferSize = needed;
        return TRUE;
    }
    // A short buffer fails with both output counts left as they were, so the size has to be asked
    // for with a null buffer.
    if (*languagesBufferSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(languagesBuffer, multi.data(), multi.size() * sizeof(WCHAR));
    *numLanguages = static_cast<ULONG>(names.size());
    *languagesBufferSize = needed;
    return TRUE;
}

LANGID GetUserDefaultUILanguage()
{
    // Primary language ids with their default sublanguage (1); Chinese by region.
    static const struct {
        const char* name;
        LANGID id;
    } kLanguages[] = {
        {"zh-TW", 0x0404}, {"zh-HK", 0x0C04}, {"zh-SG", 0x1004}, {"zh", 0x0804},
        {"ar", 0x0401}, {"de", 0x0407}, {"en", 0x0409}, {"es", 0x0C0A}, {"fr", 0x040C},
        {"it", 0x0410}, {"ja", 0x0411}, {"ko", 0x0412}, {"nl", 0x0413}, {"pl", 0x0415},
        {"pt", 0x0416}, {"ru", 0x0419}, {"tr", 0x041F}, {"hu", 0x040E}, {"th", 0x041E},
        {"vi", 0x042A}, {"fa", 0x0429},
    };
    std::string first = win32::preferredUILanguages().front();
    // The first match wins, so the regional Chinese entries must stay ahead of plain "zh": "zh-TW"
    // gives 0x0404, while "zh-CN" falls through to 0x0804.
    for (const auto& l : kLanguages) {
        size_t n = std::strlen(l.name);
        // The match must end at the end of the name or at a hyphen, so "en" accepts "en-GB" but
        // not a longer code that merely starts with "en".
        if (first.compare(0, n, l.name) == 0 && (first.size() == n || first[n] == '-'))
            return l.id;
    }
    return 0x0409;
}
