// User interface languages of the stand-in. Real: the multi-string result and
// the size protocol of GetUserPreferredUILanguages. Simplified: the list comes
// from LANGUAGE (a ":" list), else the first of LC_ALL, LC_MESSAGES, LANG;
// "zh_CN.UTF-8" becomes "zh-CN"; "C", "POSIX" and empty entries are skipped and
// an empty list falls back to "en-US", as Windows always has one UI language.
// Only MUI_LANGUAGE_NAME is supported.
#pragma once

#include "win_types.h"

#include <string>
#include <vector>

#define MUI_LANGUAGE_ID 0x4
#define MUI_LANGUAGE_NAME 0x8

BOOL GetUserPreferredUILanguages(DWORD flags, PULONG numLanguages, PZZWSTR languagesBuffer,
                                 PULONG languagesBufferSize);
// The first preferred language as a language id; English (United States) when
// the language is not one the stand-in knows.
LANGID GetUserDefaultUILanguage();

namespace win32 {

// The preferred language names, most preferred first.
std::vector<std::string> preferredUILanguages();

} // namespace win32
