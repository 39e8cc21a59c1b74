// Code-page conversions: UTF-8 on both sides of every supported code page.
#include "win_text.h"

#include <cstring>

#include "base/Utf8.h"

namespace {

// Converts text between UTF-8 and wide strings, with one wide unit per code point. Both
// conversions check their arguments, build the whole result in a local string and leave the
// caller's buffer to deliver, so a failed conversion writes nothing there. Failures return 0 with
// the reason in SetLastError. toWide and fromWide call their conversion twice, first for the
// length and then to fill a string of that size.
bool supportedCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_UTF8;
}

// Expects a code point that has passed validCodePoint or is the replacement, as it does no range
// check itself. The lead byte tells the sequence length and each following byte carries six bits:
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void encodeUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Surrogates are refused because a wide unit stands for a whole code point here. The pair D83D
// DE00 is therefore not joined but counts as two invalid units.
bool validCodePoint(char32_t cp)
{
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Copies the converted units into the caller's buffer with the Win32 rules:
// size 0 asks for the length; a short buffer fails with ERROR_INSUFFICIENT_BUFFER.
template <typename Unit, typename Text>
int deliver(const Text& converted, Unit* buffer, int capacity)
{
    int needed = static_cast<int>(converted.size());
    // Tested before the buffer, so a length query may pass a null buffer.
    if (capacity == 0)
        return needed;
    if (buffer == nullptr || capacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, converted.data(), converted.size() * sizeof(Unit));
    return needed;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteStr, int cbMultiByte,
                        LPWSTR wideCharStr, int cchWideChar)
{
    // A length of 0 is an error rather than an empty result, which is why toWide and fromWide
    // handle empty text themselves.
    if (!supportedCodePage(codePage) || multiByteStr == nullptr || cbMultiByte == 0 ||
        cbMultiByte < -1 || cchWideChar < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1: the text is zero-terminated and the terminator is converted too.
    size_t n = cbMultiByte == -1 ? std::strlen(multiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::wstring converted;
    size_t i = 0;
    while (i < n) {
        char32_t cp;
        // The loop has no increment of its own: it ends only because next moves i forward, on
        // malformed input too.
        if (cc::utf8::next(multiByteStr, n, i, cp) != cc::utf8::Step::Character) {
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = cc::utf8::kReplacement;
        }
        converted += static_cast<wchar_t>(cp);
    }
    return deliver(converted, wideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideCharStr, int cchWideChar,
                        LPSTR multiByteStr, int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    // UTF-8 takes neither a default character nor its report.
    if (!supportedCodePage(codePage) || wideCharStr == nullptr || cchWideChar == 0 ||
        cchWideChar < -1 || cbMultiByte < 0 || defaultChar != nullptr || usedDefaultChar != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With an explicit length, zeros inside the text are converted like other units and no
    // terminator is added.
    size_t n = cchWideChar == -1 ? std::wcslen(wideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    std::string converted;
    for (size_t i = 0; i < n; ++i) {
        auto cp = static_cast<char32_t>(wideCharStr[i]);
        if (!validCodePoint(cp)) {
            if (flags & WC_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = cc::utf8::kReplacement;
        }
        encodeUtf8(cp, converted);
    }
    return deliver(converted, multiByteStr, cbMultiByte);
}

namespace win32 {

std::wstring toWide(const std::string& text, UINT codePage)
{
    int size = static_cast<int>(text.size());
    // Flags 0 select replacement of invalid input. An unsupported code page gives n = 0 and so an
    // empty string.
    int n = text.empty() ? 0 : MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, text.data(), size, out.data(), n);
    return out;
}

std::string fromWide(const std::wstring& text, UINT codePage)
{
    int size = static_cast<int>(text.size());
    int n = text.empty() ? 0 : WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    // The same text and flags give the same length again, so n units are exactly enough.
    if (n > 0)
        WideCharToMultiByte(codePage, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace win32
