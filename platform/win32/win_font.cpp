// Fonts of the stand-in (see win_font.h).
#include "win_font.h"

#include "win_text.h"

#include <cstdint>
#include <cwchar>
#include <map>

namespace {

// Keeps one process-wide table of font records, keyed by invented handle numbers. Creating a font
// stores its attributes under the next number and deleting it erases that entry, while the lookup
// and the live count read the same table. MulDiv stands apart: it is plain arithmetic and touches
// no table.
constexpr uintptr_t kFirstFontHandle = 0x30000;

struct FontTable {
    std::map<uintptr_t, win32::FontRecord> fonts;
    uintptr_t nextHandle = kFirstFontHandle;
};

FontTable& fontTable()
{
    static FontTable instance;
    return instance;
}

} // namespace

HFONT CreateFontW(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD /*charSet*/, DWORD /*outPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD /*pitchAndFamily*/, LPCWSTR faceName)
{
    const std::wstring face = faceName ? faceName : L"";
    // The size leaves out the terminator, so 31 units is the longest name accepted.
    if (face.size() >= LF_FACESIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    win32::FontRecord record;
    record.height = height;
    record.weight = weight;
    record.italic = italic != 0;
    record.underline = underline != 0;
    record.strikeOut = strikeOut != 0;
    record.faceName = win32::toUtf8(face);
    FontTable& t = fontTable();
    // The counter only goes up, so the handle of a deleted font is not handed out again and a
    // stale one fails its lookup.
    const uintptr_t handle = t.nextHandle++;
    t.fonts.emplace(handle, record);
    return reinterpret_cast<HFONT>(handle);
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (fontTable().fonts.erase(reinterpret_cast<uintptr_t>(object)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // 64 bits hold the product of any two ints, so only the final result needs a range check.
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = product < 0 ? -product : product;
    const int64_t divisor = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
    // Adding half the divisor before the truncating division rounds halves up in magnitude: 5 * 1
    // / 2 gives (5 + 1) / 2 = 3, and -5 gives -3.
    const int64_t rounded = (magnitude + divisor / 2) / divisor;
    const int64_t result = negative ? -rounded : rounded;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int>(result);
}

namespace win32 {

bool fontRecord(HFONT font, FontRecord* record)
{
    auto& fonts = fontTable().fonts;
    auto it = fonts.find(reinterpret_cast<uintptr_t>(font));
    if (it == fonts.end())
        return false;
    *record = it->second;
    return true;
}

size_t liveFontCount()
{
    return fontTable().fonts.size();
}

} // namespace win32
