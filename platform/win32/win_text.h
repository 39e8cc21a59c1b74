// Code-page conversions of the stand-in: MultiByteToWideChar and
// WideCharToMultiByte. Real: counting, buffer-size and error rules.
// Simplified: CP_ACP, CP_OEMCP and CP_UTF8 are all UTF-8; other code pages
// fail with ERROR_INVALID_PARAMETER. Invalid input is replaced by U+FFFD
// (or "?" towards bytes) unless the *_ERR_INVALID_CHARS flag asks to fail.
#pragma once

#include "win_types.h"

#include <cwctype>
#include <string>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x8
#define WC_ERR_INVALID_CHARS 0x80

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteStr, int cbMultiByte,
                        LPWSTR wideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideCharStr, int cchWideChar,
                        LPSTR multiByteStr, int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar);

namespace win32 {

// Narrow text of a code page <-> wide text, invalid input replaced; empty
// when the code page is not supported.
std::wstring toWide(const std::string& text, UINT codePage = CP_UTF8);
std::string fromWide(const std::wstring& text, UINT codePage);
inline std::string toUtf8(const std::wstring& text)
{
    return fromWide(text, CP_UTF8);
}

// The text in lower case, as names that ignore case compare.
inline std::wstring lowered(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

} // namespace win32
